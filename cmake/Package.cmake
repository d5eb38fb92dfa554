# What an installation holds beyond the binaries (icons, manual pages, the
# AppStream metadata, the package's own documents), and the Debian package that
# CPack makes of this build's installation (`make deb`): it packs the binaries
# the tests ran, and everything it writes stays in the build folder.

# Facts about the project the package and the metadata state. The licence and the
# home page are the owners' to choose: the defaults claim nothing.
set(NUREVO_APPID "io.github.nurevo.Nurevo" CACHE STRING
    "Id of the program: AppStream component, desktop entry name, desktop file name (reverse DNS of its home; software centres and the desktop keep it for good)")
set(NUREVO_LICENSE "LicenseRef-proprietary" CACHE STRING "SPDX licence expression of the program")
set(NUREVO_LICENSE_TEXT "All rights reserved." CACHE STRING "The licence's text for the copyright file")
set(NUREVO_COPYRIGHT "2026 The Nurevo developers" CACHE STRING "Years and copyright holders")
set(NUREVO_MAINTAINER "The Nurevo developers <nurevo@nurevo.invalid>" CACHE STRING
    "Package maintainer (the .invalid default says there is no address yet)")
set(NUREVO_HOMEPAGE "" CACHE STRING "Home page; the metadata's screenshots are docs/screens/ under it")
set(NUREVO_PACKAGE_REVISION "" CACHE STRING "Debian revision after the version, when the package changes alone")
set(NUREVO_RELEASE_DATE "2026-12-21")
set(NUREVO_RELEASE_DATE_RFC2822 "Mon, 21 Dec 2026 00:00:00 +0000")

set(NUREVO_PACKAGE_VERSION ${PROJECT_VERSION})
if(NUREVO_PACKAGE_REVISION)
  string(APPEND NUREVO_PACKAGE_VERSION "-${NUREVO_PACKAGE_REVISION}")
endif()

set(data ${PROJECT_BINARY_DIR}/data)
set(data_outputs)

# The icon in the hicolor theme: the drawing itself, and pictures of the sizes
# panels and menus ask for.
find_program(NUREVO_RSVG rsvg-convert REQUIRED)
foreach(size 16 22 24 32 48 64 128 256)
  set(png ${data}/icons/${size}x${size}/nurevo.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${data}/icons/${size}x${size}
    COMMAND ${NUREVO_RSVG} -w ${size} -h ${size} -o ${png} ${PROJECT_SOURCE_DIR}/resources/nurevo.svg
    DEPENDS ${PROJECT_SOURCE_DIR}/resources/nurevo.svg VERBATIM)
  list(APPEND data_outputs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual pages, compressed as Debian keeps them (no name or time in the header,
# so that a rebuild gives the same bytes).
find_program(NUREVO_GZIP gzip REQUIRED)
foreach(page nurevo.1 nurevo.ja.1)
  configure_file(${PROJECT_SOURCE_DIR}/resources/man/${page} ${data}/man/${page} @ONLY)
  add_custom_command(OUTPUT ${data}/man/${page}.gz
    COMMAND ${NUREVO_GZIP} -9nf -k ${data}/man/${page}
    DEPENDS ${data}/man/${page} VERBATIM)
  list(APPEND data_outputs ${data}/man/${page}.gz)
endforeach()
install(FILES ${data}/man/nurevo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${data}/man/nurevo.ja.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1 RENAME nurevo.1.gz)
# nurevo-session is described on the same page.
file(MAKE_DIRECTORY ${data}/man/links)
file(CREATE_LINK nurevo.1.gz ${data}/man/links/nurevo-session.1.gz SYMBOLIC)
install(FILES ${data}/man/links/nurevo-session.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${data}/man/links/nurevo-session.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1)

# The AppStream metadata of the software centres.
set(NUREVO_METAINFO_WEB "")
if(NUREVO_HOMEPAGE)
  string(CONCAT NUREVO_METAINFO_WEB
    "  <url type=\"homepage\">${NUREVO_HOMEPAGE}</url>\n"
    "  <screenshots>\n"
    "    <screenshot type=\"default\">\n"
    "      <caption>The main window</caption>\n"
    "      <caption xml:lang=\"ja\">メインウインドウ</caption>\n"
    "      <image>${NUREVO_HOMEPAGE}/docs/screens/main-window.png</image>\n"
    "    </screenshot>\n"
    "    <screenshot>\n"
    "      <caption>The clipboard history</caption>\n"
    "      <caption xml:lang=\"ja\">過去の履歴</caption>\n"
    "      <image>${NUREVO_HOMEPAGE}/docs/screens/history.png</image>\n"
    "    </screenshot>\n"
    "    <screenshot>\n"
    "      <caption>The alarm clock</caption>\n"
    "      <caption xml:lang=\"ja\">アラーム</caption>\n"
    "      <image>${NUREVO_HOMEPAGE}/docs/screens/alarm.png</image>\n"
    "    </screenshot>\n"
    "  </screenshots>\n")
endif()
configure_file(${PROJECT_SOURCE_DIR}/resources/desktop/nurevo.metainfo.xml.in
               ${data}/${NUREVO_APPID}.metainfo.xml @ONLY)
install(FILES ${data}/${NUREVO_APPID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The package's own documents.
configure_file(${PROJECT_SOURCE_DIR}/resources/package/copyright ${data}/doc/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/resources/package/changelog ${data}/doc/changelog @ONLY)
add_custom_command(OUTPUT ${data}/doc/changelog.gz
  COMMAND ${NUREVO_GZIP} -9nf -k ${data}/doc/changelog
  DEPENDS ${data}/doc/changelog VERBATIM)
list(APPEND data_outputs ${data}/doc/changelog.gz)

add_custom_target(nurevo_data ALL DEPENDS ${data_outputs})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nurevo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${NUREVO_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(NUREVO_PACKAGE_REVISION)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${NUREVO_PACKAGE_REVISION})
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${NUREVO_MAINTAINER}")
if(NUREVO_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${NUREVO_HOMEPAGE})
endif()
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "clipboard history with snippets, date stamps and an alarm clock\n"
  "Nurevo is a small resident clipboard utility with a Japanese user\n"
  "interface. It starts hidden with an icon in the tray and records every\n"
  "new clipboard text at the top of its history. Its main window shows the\n"
  "current and the previous clipboard text, forty snippets on four sets of\n"
  "ten buttons, today's date in twelve formats and an alarm clock with five\n"
  "daily alarms and one a number of minutes ahead.")
# The libraries the binaries link, from dpkg-shlibdeps; what Qt loads by name
# at run time it cannot see: the SVG icon's plug-ins, the Wayland platform, the
# Japanese fonts, Qt's own Japanese texts, and OpenSSL's libcrypto, loaded for
# hashing large files (without it they are hashed more slowly).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-ipafont-gothic, fonts-ipafont-mincho, qt6-translations-l10n, qt6-wayland, qt6-qpa-plugins, libssl3")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
install(FILES ${data}/doc/copyright ${data}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/nurevo)
include(CPack)
