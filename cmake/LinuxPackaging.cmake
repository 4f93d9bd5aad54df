# The desktop install on Linux and its Debian package: the programs and their manual
# pages, the desktop entry, the icon (SVG, and PNGs drawn from it at build time), the
# AppStream metainfo, and the copyright file and changelog, in the GNUInstallDirs
# places; `cmake --build --preset default --target package` makes
# zefra_<version>_amd64.deb. Included from the top CMakeLists for the Linux backend
# only; this is the one include(CPack) of such a build.
include(GNUInstallDirs)

set(ZEFRA_APP_ID "io.zefra.Zefra")
# The date of the release that PROJECT_VERSION names; move both together, with a new
# entry at the top of packaging/linux/changelog.
set(ZEFRA_RELEASE_DATE "2026-12-12")
set(_zefra_packaging ${PROJECT_SOURCE_DIR}/packaging/linux)

find_program(ZEFRA_RSVG_CONVERT rsvg-convert)
if(NOT ZEFRA_RSVG_CONVERT)
  message(FATAL_ERROR "No rsvg-convert (librsvg2-bin) to draw the icons: run scripts/install-deps.sh")
endif()

# hicolor's usual fixed sizes; the SVG serves every other.
set(_zefra_icon_pngs)
foreach(size IN ITEMS 16 32 48 64 128 256)
  set(_png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${ZEFRA_APP_ID}.png)
  add_custom_command(OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${ZEFRA_RSVG_CONVERT} --width ${size} --height ${size} --output ${_png}
            ${_zefra_packaging}/${ZEFRA_APP_ID}.svg
    DEPENDS ${_zefra_packaging}/${ZEFRA_APP_ID}.svg
    COMMENT "Drawing the ${size}x${size} icon"
    VERBATIM)
  list(APPEND _zefra_icon_pngs ${_png})
  install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(zefra_icons ALL DEPENDS ${_zefra_icon_pngs})

configure_file(${_zefra_packaging}/${ZEFRA_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${ZEFRA_APP_ID}.metainfo.xml @ONLY)

install(TARGETS zefra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET zefra-config)
  install(TARGETS zefra-config RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(DEFINED ZEFRA_FILTERS_DIR)
  install(DIRECTORY ${ZEFRA_FILTERS_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zefra/filters)
endif()
# The web process extension, where the program looks for it (src/backends/linux).
install(TARGETS zefra-web-extension LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/zefra/web-process-extensions)
install(FILES ${_zefra_packaging}/${ZEFRA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_zefra_packaging}/${ZEFRA_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_BINARY_DIR}/${ZEFRA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The release date as Debian's changelog writes it, and as seconds since 1970 for the
# manual pages (help2man dates them from SOURCE_DATE_EPOCH, so a page tells its release
# and not the day it was built).
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -d ${ZEFRA_RELEASE_DATE} "+%a, %d %b %Y;%s"
                OUTPUT_VARIABLE _zefra_release_dates OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE _zefra_date_result)
if(NOT _zefra_date_result EQUAL 0)
  message(FATAL_ERROR "ZEFRA_RELEASE_DATE \"${ZEFRA_RELEASE_DATE}\" is not a date (YYYY-MM-DD)")
endif()
list(GET _zefra_release_dates 0 _zefra_changelog_date)
list(GET _zefra_release_dates 1 _zefra_release_epoch)

# Manual pages for both programs, made by help2man from their --help and --version and
# compressed as Debian wants them (gzip -9n: no name, no time stamp). The help text
# names the configuration server, so a page says what its build was configured with.
find_program(ZEFRA_HELP2MAN help2man)
if(NOT ZEFRA_HELP2MAN)
  message(FATAL_ERROR "No help2man to make the manual pages: run scripts/install-deps.sh")
endif()
find_program(ZEFRA_GZIP gzip REQUIRED)
set(_zefra_manual_pages)
function(zefra_manual_page program summary)
  set(_page ${CMAKE_BINARY_DIR}/man/${program}.1)
  # The .h2m file adds the sections that no --help gives: copyright and see-also.
  add_custom_command(OUTPUT ${_page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${_zefra_release_epoch}
            ${ZEFRA_HELP2MAN} --no-info --name ${summary}
            --include ${_zefra_packaging}/${program}.h2m --output ${_page}
            $<TARGET_FILE:${program}>
    COMMAND ${ZEFRA_GZIP} -9nf ${_page}
    DEPENDS ${program} ${_zefra_packaging}/${program}.h2m
    COMMENT "Writing the manual page of ${program}"
    VERBATIM)
  set(_zefra_manual_pages ${_zefra_manual_pages} ${_page}.gz PARENT_SCOPE)
  install(FILES ${_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
zefra_manual_page(zefra "play a video link through a parse web service")
if(TARGET zefra-config)
  zefra_manual_page(zefra-config "make, read, sign and serve Zefra's configuration payloads")
endif()

# The package's documents, where Debian looks for them: the copyright file
# (machine-readable, naming Zefra's licence and every third-party piece that the
# package carries) and the changelog, gzip -9n'ed. The changelog's newest entry is the
# project's version, released on ZEFRA_RELEASE_DATE: the three move together.
set(_zefra_docdir ${CMAKE_INSTALL_DATADIR}/doc/zefra)
file(STRINGS ${_zefra_packaging}/changelog _zefra_changelog_head LIMIT_COUNT 1)
file(STRINGS ${_zefra_packaging}/changelog _zefra_changelog_signed REGEX "^ -- " LIMIT_COUNT 1)
if(NOT _zefra_changelog_head MATCHES "^zefra \\(${PROJECT_VERSION}\\) "
   OR NOT _zefra_changelog_signed MATCHES "  ${_zefra_changelog_date} ")
  message(FATAL_ERROR "packaging/linux/changelog's newest entry must be version ${PROJECT_VERSION} "
                      "of ${_zefra_changelog_date} (PROJECT_VERSION, ZEFRA_RELEASE_DATE)")
endif()
set(_zefra_changelog ${CMAKE_BINARY_DIR}/doc/changelog)
add_custom_command(OUTPUT ${_zefra_changelog}.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND ${CMAKE_COMMAND} -E copy ${_zefra_packaging}/changelog ${_zefra_changelog}
  COMMAND ${ZEFRA_GZIP} -9nf ${_zefra_changelog}
  DEPENDS ${_zefra_packaging}/changelog
  VERBATIM)
add_custom_target(zefra_documents ALL DEPENDS ${_zefra_manual_pages} ${_zefra_changelog}.gz)
install(FILES ${_zefra_packaging}/copyright ${_zefra_changelog}.gz DESTINATION ${_zefra_docdir})

if(ZEFRA_TESTS AND NOT ZEFRA_FUZZ)
  find_program(ZEFRA_DESKTOP_FILE_VALIDATE desktop-file-validate)
  find_program(ZEFRA_APPSTREAMCLI appstreamcli)
  if(NOT ZEFRA_DESKTOP_FILE_VALIDATE OR NOT ZEFRA_APPSTREAMCLI)
    message(FATAL_ERROR "No desktop-file-validate (desktop-file-utils) or appstreamcli (appstream) "
                        "for the desktop files' tests: run scripts/install-deps.sh")
  endif()
  # Both fail on hints too, not only on errors: the validator exits with 0 after hints,
  # and appstreamcli with --strict fails on anything above pedantic (the app id's
  # capitals are pedantic).
  add_test(NAME desktop_entry_valid
    COMMAND ${ZEFRA_DESKTOP_FILE_VALIDATE} ${_zefra_packaging}/${ZEFRA_APP_ID}.desktop)
  set_tests_properties(desktop_entry_valid PROPERTIES FAIL_REGULAR_EXPRESSION ".")
  # --no-net: the screenshot's and the home page's addresses are not fetched.
  add_test(NAME metainfo_valid
    COMMAND ${ZEFRA_APPSTREAMCLI} validate --no-net --strict --explain
            ${CMAKE_BINARY_DIR}/${ZEFRA_APP_ID}.metainfo.xml)
  set_tests_properties(desktop_entry_valid metainfo_valid PROPERTIES LABELS packaging TIMEOUT 60)
  # Debian's package checker over the package that CPack makes from this build.
  add_test(NAME deb_lintian COMMAND bash ${PROJECT_SOURCE_DIR}/tests/backends/linux/package_lintian_test.sh
    ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR}/CPackConfig.cmake)
  set_tests_properties(deb_lintian PROPERTIES LABELS packaging TIMEOUT 180)
endif()

# The Debian package. Its shared-library dependencies come from the binaries
# (dpkg-shlibdeps); the rest are what the web engine needs to play the parse service's
# media and what the Chinese labels need, which no binary names.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zefra)
set(CPACK_PACKAGE_VENDOR "The Zefra developers")
set(CPACK_PACKAGE_CONTACT "The Zefra developers <maintainers@zefra.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "play a video link through a parse web service")
# One string, its lines under 80 characters as Debian's description field wants them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Zefra is a small desktop window around an outside video parse service:"
  "paste a video link, pick one of the service's four variants and press Play,"
  "and Zefra shows the link's player page in its built-in web view (WebKitGTK),"
  "or the service's error text. At start-up it fetches an encrypted, optionally"
  "signed configuration from its operator's server."
  ""
  "The package also holds zefra-config, the operator's tool that makes, reads,"
  "signs and serves that configuration.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://zefra.example/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS
  gstreamer1.0-libav gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-gl
  libgl1-mesa-dri "fonts-wqy-microhei | fonts-noto-cjk")
include(CPack)
