# The Debian package: scripts/package configures a build with the install
# prefix /usr and Debian's build flags, then runs `cpack -G DEB` in it. The
# package holds exactly what `cmake --install` puts in place.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glyphkiln)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quillhaven)
set(CPACK_PACKAGE_CONTACT "${GLYPHKILN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "web font tool: subset, convert and export glyphs")
# Wrapped by hand: CPack copies the lines as they are, and Debian wants them
# under 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Glyphkiln opens one TrueType or OpenType font, plain or wrapped as WOFF or"
  "WOFF2, and in one window shows every glyph in a table and writes checked"
  "glyphs as SVG files, subsets the font to the characters of a text, writes"
  "it again as WOFF2, WOFF or TTF, and gives the whole file as Base64 text"
  "for a style sheet."
  ""
  "The package also holds glyphkiln-subset, the subsetting command the window"
  "runs, for use on its own.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # glyphkiln_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${GLYPHKILN_PRODUCT_PAGE_URL}")
# Library dependencies come from the binaries themselves (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xdg-open shows the output folders; without it the files are still written.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# Runs the window natively on a Wayland desktop instead of through XWayland;
# only suggested, as it brings Qt's QML and Quick runtime (eleven packages).
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Control files with the modes lintian expects, whatever the umask was.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
