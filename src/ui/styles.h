#pragma once
// Style sheets shared by the three tabs' buttons. Each keeps its colours while enabled, turns
// visibly muted while disabled and draws a ring when it has the keyboard focus; the ring takes
// its width from the padding, so a focused button keeps its size. An enabled button's text stands
// out from its background by a contrast of at least 4.5:1, so that none looks disabled.

namespace ft::styles {
inline constexpr const char* PRIMARY_BUTTON =
    "QPushButton{background:#1f6feb;color:white;padding:9px;border-radius:6px;}"
    "QPushButton:focus{border:2px solid #0f1f3d;padding:7px;}"
    "QPushButton:disabled{background:#b8cbec;color:#eef3fb;}";
inline constexpr const char* STOP_BUTTON =
    "QPushButton{background:#5b6470;color:white;padding:9px;border-radius:6px;}"
    "QPushButton:focus{border:2px solid #0f1f3d;padding:7px;}"
    "QPushButton:disabled{background:#e2e5e9;color:#b3b9c1;}";
inline constexpr const char* SECONDARY_BUTTON =
    "QPushButton{background:#f3f6fb;color:#0f1f3d;border:1px solid #c9d4e5;padding:9px;border-radius:6px;}"
    "QPushButton:focus{border:2px solid #1f6feb;padding:8px;}"
    "QPushButton:disabled{background:#f7f8fa;color:#a9b2c1;border-color:#e3e8ef;}";
}  // namespace ft::styles
