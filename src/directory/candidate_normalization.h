#pragma once
// Turns the card script's candidate payload of one directory page into directory rows.
#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

namespace ft {

inline constexpr std::array<const char*, 7> SOCIAL_HOSTS{"facebook.com", "instagram.com", "linkedin.com", "twitter.com",
                                                         "x.com",        "youtube.com",   "tiktok.com"};
// Query keys dropped from website addresses, besides every key that begins with "utm_".
inline constexpr std::array<const char*, 5> TRACKING_PARAMETERS{"ref", "gclid", "fbclid", "source", "campaign"};
extern const char* const GENERIC_LISTING_NAME_RE;

// `payload` is {page_title, page_heading, results: [{name, website, profile_url, card_text,
// social_links}]}; any field may be missing or of another type. `source_url` is the normalised
// address of the page. Returns at most `max_results` rows in candidate order.
std::vector<DirectoryRow> normalize_directory_candidates(const nlohmann::json& payload, std::string_view source_url,
                                                         std::size_t max_results, std::string_view keyword = {});

// The website address without tracking parameters and fragment, or empty text when unusable.
std::string _clean_business_url(std::string_view value);

// True when an absolute address lies on one of SOCIAL_HOSTS (or a subdomain of one).
bool _is_social(std::string_view value);

}  // namespace ft
