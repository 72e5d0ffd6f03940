#pragma once
// Style sheets shared by the three tabs' buttons.

namespace ft::styles {
inline constexpr const char* primary_button = "background:#1f6feb;color:white;padding:9px;border-radius:6px;";
inline constexpr const char* stop_button = "background:#9aa1aa;color:white;padding:9px;border-radius:6px;";
inline constexpr const char* secondary_button =
    "background:#f3f6fb;color:#0f1f3d;border:1px solid #c9d4e5;padding:9px;border-radius:6px;";
}  // namespace ft::styles
