# The Windows installer: zefra.exe and zefra-config.exe in Program Files\Zefra, a
# Start-menu entry under the window's title, and an uninstaller, made by CPack's NSIS
# generator (makensis, Debian's nsis) as zefra-setup-<version>.exe:
#
#   cmake --build --preset windows --target package
#
# Included from the top CMakeLists for the Windows backend only; this is the one
# include(CPack) of such a build.
install(TARGETS zefra RUNTIME DESTINATION .)
if(TARGET zefra-config)
  install(TARGETS zefra-config RUNTIME DESTINATION .)
endif()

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
# The programs are 64-bit, and so is the installer: NSIS's default stub is a 32-bit ANSI
# program, which puts them under the 32-bit Program Files (and which a Wine without its
# 32-bit part cannot run). CMake 3.25's template puts CPACK_NSIS_DEFINES ahead of the
# script's pages and sections, where makensis 3 still takes "Target";
# CPACK_NSIS_EXECUTABLE_PRE_ARGUMENTS cannot carry it, since CPack splits arguments at
# every blank. The installer test checks that the result is a 64-bit program.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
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
include(CPack)
