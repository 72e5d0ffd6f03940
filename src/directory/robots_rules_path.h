#pragma once
// The form in which robots.txt patterns and page paths are compared (RFC 9309, 2.2.2), so that
// "/café", "/caf%C3%A9" and "/caf%c3%a9" name one path, and "/%7Euser" is "/~user".
#include <string>
#include <string_view>

namespace ft {

// Every octet outside the unreserved and reserved characters of URIs percent-encoded (non-ASCII
// text as its UTF-8 octets), the hex digits of every escape in upper case, and escapes of
// unreserved characters decoded. Escapes of reserved characters ("%2F", "%3F", "%2A") stay
// escapes, so they never turn into a separator or a wildcard; a "%" that starts no escape is
// itself encoded.
std::string robots_path_form(std::string_view path);

}  // namespace ft
