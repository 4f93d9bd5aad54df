# The Windows installer: zefra.exe and zefra-config.exe in Program Files\Zefra with
# their licence and the third-party notices, a Start-menu entry under the window's
# title, and an uninstaller, made by CPack's NSIS generator (makensis, Debian's nsis)
# as zefra-setup-<version>.exe:
#
#   cmake --build --preset windows --target package
#
# Included from the top CMakeLists for the Windows backend only; this is the one
# include(CPack) of such a build.
install(TARGETS zefra RUNTIME DESTINATION .)
if(TARGET zefra-config)
  install(TARGETS zefra-config RUNTIME DESTINATION .)
endif()

# Beside the programs: Zefra's licence, and the notices of what the static programs
# carry besides Zefra's code (the GCC and mingw-w64 runtimes, winpthreads, and in
# zefra-config.exe Boost and CLI11). With Windows' line ends, for every Notepad.
set(_zefra_windows_documents ${CMAKE_BINARY_DIR}/windows-documents)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${_zefra_windows_documents}/LICENSE.txt
               @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/THIRD-PARTY-NOTICES.txt
               ${_zefra_windows_documents}/THIRD-PARTY-NOTICES.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${_zefra_windows_documents}/LICENSE.txt
              ${_zefra_windows_documents}/THIRD-PARTY-NOTICES.txt
        DESTINATION .)

# The main window's title (kTitle in src/backends/windows/win32_gui_host.cpp).
set(ZEFRA_WINDOW_TITLE "Zefra1.0-免费无广告")

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME Zefra)
set(CPACK_PACKAGE_VENDOR "The Zefra developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "play a video link through a parse web service")
set(CPACK_PACKAGE_FILE_NAME "zefra-setup-${PROJECT_VERSION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Zefra)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Zefra)
set(CPACK_STRIP_FILES ON)
# The values below reach the NSIS script as written (NSIS's own ${...} included),
# not read again by CMake on their way.
set(CPACK_VERBATIM_VARIABLES ON)
# The programs are 64-bit, and so is the installer: NSIS's default stub is a 32-bit ANSI
# program, which puts them under the 32-bit Program Files (and which a Wine without its
# 32-bit part cannot run). CMake 3.25's template puts CPACK_NSIS_DEFINES ahead of the
# script's pages and sections, where makensis 3 still takes "Target";
# CPACK_NSIS_EXECUTABLE_PRE_ARGUMENTS cannot carry it, since CPack splits arguments at
# every blank. The installer test checks that the result is a 64-bit program.
#
# The licence page shows LICENSE.txt. The GPL asks no acceptance of whoever installs or
# runs the program, so the page goes on with Next and says so, in the installer's
# language for English and Chinese (the others fall back to English, on purpose: the
# pragma keeps makensis from warning about each). The language strings are declared by
# language id here, ahead of the languages that the template loads later. FileFunc.nsh gives ${GetSize}, for the size of the uninstall entry.
set(CPACK_RESOURCE_FILE_LICENSE ${_zefra_windows_documents}/LICENSE.txt)
string(JOIN "\n" CPACK_NSIS_DEFINES
  "Target amd64-unicode"
  "  !include FileFunc.nsh"
  "  !define MUI_LICENSEPAGE_BUTTON $(^NextBtn)"
  "  !pragma warning disable 6040"
  "  !define MUI_LICENSEPAGE_TEXT_BOTTOM $(ZefraLicenceNote)"
  "  LangString ZefraLicenceNote 1033 \"Zefra is free software under the GNU General Public License, version 3 or later. You need not accept it to install or run Zefra: it gives you the right to share and change Zefra.\""
  "  LangString ZefraLicenceNote 2052 \"Zefra 是自由软件，以 GNU 通用公共许可证第 3 版或更高版本发布。安装和运行 Zefra 无须接受它：它给予您分享和修改 Zefra 的权利。\"")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# The installer's title and the Start-menu folder.
set(CPACK_NSIS_PACKAGE_NAME Zefra)
# In the list of installed programs, as in the Start menu: named as the window is.
set(CPACK_NSIS_DISPLAY_NAME "${ZEFRA_WINDOW_TITLE}")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_PACKAGE_EXECUTABLES zefra "${ZEFRA_WINDOW_TITLE}")
set(CPACK_NSIS_INSTALLED_ICON_NAME zefra.exe)
# For every user of the machine; the PATH is left alone.
set(CPACK_NSIS_MODIFY_PATH OFF)
set(CPACK_NSIS_URL_INFO_ABOUT "https://zefra.example/")
# The uninstall entry holds DisplayName, DisplayVersion and Publisher from the template;
# the size that Windows' list of installed programs shows is added here, in KiB, as
# the installed folder holds it.
string(JOIN "\n" CPACK_NSIS_EXTRA_INSTALL_COMMANDS
  "  \${GetSize} \"$INSTDIR\" \"/S=0K\" $0 $1 $2"
  "  WriteRegDWORD SHCTX \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}\" \"EstimatedSize\" $0")
include(CPack)
