# The desktop install on Linux and its Debian package: the programs, the desktop entry,
# the icon (SVG, and PNGs drawn from it at build time) and the AppStream metainfo, in
# the GNUInstallDirs places; `cmake --build --preset default --target package` makes
# zefra_<version>_amd64.deb. Included from the top CMakeLists for the Linux backend
# only; this is the one include(CPack) of such a build.
include(GNUInstallDirs)

set(ZEFRA_APP_ID "io.zefra.Zefra")
# The date of the release that PROJECT_VERSION names; move both together.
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
install(FILES ${_zefra_packaging}/${ZEFRA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_zefra_packaging}/${ZEFRA_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_BINARY_DIR}/${ZEFRA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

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
