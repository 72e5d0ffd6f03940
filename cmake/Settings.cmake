# Values that name outside endpoints or people are fixed when Ferntrace is built.
set(FERNTRACE_MAPS_ORIGIN "https://www.google.com" CACHE STRING "Web origin of the map service")
set(FERNTRACE_GOODFIRMS_ORIGIN "https://www.goodfirms.co" CACHE STRING "Web origin of GoodFirms")
set(FERNTRACE_DESIGNRUSH_ORIGIN "https://www.designrush.com" CACHE STRING "Web origin of DesignRush")
set(FERNTRACE_SORTLIST_ORIGIN "https://www.sortlist.com" CACHE STRING "Web origin of Sortlist")
set(FERNTRACE_OPERATOR_EMAIL "contact@ferntrace.example" CACHE STRING "Operator contact address sent in the directory user agent")
set(FERNTRACE_MAKER_ATTRIBUTION "Ferntrace" CACHE STRING "Maker attribution in the header subtitle")
set(FERNTRACE_CONTACT_EMAIL "contact@ferntrace.example" CACHE STRING "Contact address in the header subtitle")
set(FERNTRACE_DEVELOPER_NAME "Ferntrace Team" CACHE STRING "Developer name in the header card")
set(FERNTRACE_LINKEDIN_URL "https://www.linkedin.com/" CACHE STRING "LinkedIn profile address")
set(FERNTRACE_FACEBOOK_URL "https://www.facebook.com/" CACHE STRING "Facebook profile address")
set(FERNTRACE_INSTAGRAM_URL "https://www.instagram.com/" CACHE STRING "Instagram profile address")

configure_file(${CMAKE_CURRENT_LIST_DIR}/settings.h.in ${CMAKE_BINARY_DIR}/generated/ferntrace/settings.h @ONLY)
# The one version of both programs and the package.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${CMAKE_BINARY_DIR}/generated/ferntrace/version.h @ONLY)
add_library(ft_settings INTERFACE)
target_include_directories(ft_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
