#pragma once
// Which links of a page are worth a visit when looking for contact data, and in what order.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ft {

// Words that mark a link as relevant, by group in priority order: contact, support, about,
// locations, legal.
inline const std::array<std::vector<std::string>, 5> CONTACT_LINK_GROUPS = {{
    {"contact", "contact us", "get in touch", "reach us", "inquiry", "enquiry"},
    {"support", "help", "customer service", "customer care"},
    {"about", "about us", "company", "who we are", "team", "people", "leadership"},
    {"location", "locations", "office", "offices", "branch", "branches"},
    {"imprint", "impressum", "legal", "privacy"},
}};

// Paths guessed on every site, in this order, after the page's own links.
inline const std::array<std::string, 15> COMMON_CONTACT_PATHS = {
    "/contact",  "/contact-us", "/get-in-touch", "/reach-us", "/support",   "/help",    "/customer-service", "/about",
    "/about-us", "/company",    "/team",         "/our-team", "/locations", "/imprint", "/impressum",
};

inline constexpr int DEFAULT_LINK_LIMIT = 24;

// The number of the first group one of whose words occurs in the value (after tidying
// whitespace, lower-casing and reading "-" and "_" as spaces), or no value.
std::optional<int> _contact_priority(std::string_view value);

// True when the address's path marks a contact or support page (group 0 or 1).
bool _is_contact_page(std::string_view url);

// False when the address's path names a document, archive, image, style sheet, script or XML file.
bool _looks_like_html_page(std::string_view url);

// The page's relevant links on its own site, in canonical form: real links by group and then by
// document order, followed by the guesses; at most `limit` (at least one).
std::vector<std::string> collect_links(std::string_view html, std::string_view base_url,
                                       int limit = DEFAULT_LINK_LIMIT);

}  // namespace ft
