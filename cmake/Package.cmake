# `cpack -G DEB` in a tree configured with FERNTRACE_SYSTEM_INSTALL builds ferntrace_<version>_amd64.deb.
# dpkg-shlibdeps names the libraries' packages; what is loaded at run time and not linked is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ferntrace)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${FERNTRACE_MAKER_ATTRIBUTION}")
set(CPACK_PACKAGE_CONTACT "${FERNTRACE_CONTACT_EMAIL}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FERNTRACE_MAKER_ATTRIBUTION} <${FERNTRACE_CONTACT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "collects business contact leads from public web sources")
# CPack puts the summary first and indents these lines below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Ferntrace keeps business contact leads in a local SQLite store: a map search in a
visible Chromium, a website contact finder over HTTP(S), and a directory extractor
behind a robots.txt gate. Results export as CSV and Excel. ferntrace-cli runs the
same jobs without a window.")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Chromium is launched, the Qt platform and SVG plugins are loaded, and the window needs one font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "chromium, qt6-qpa-plugins, libqt6svg6, fonts-dejavu-core")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
