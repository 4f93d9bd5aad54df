# Provides GoogleTest to the tests in native and cross builds alike:
#   include(${PROJECT_SOURCE_DIR}/cmake/CrossGTest.cmake)   # in place of find_package(GTest)
#   target_link_libraries(x PRIVATE GTest::gtest_main)
# Native builds use the installed package. Cross builds cannot link the host's
# libraries, so they build GoogleTest from source with the cross compiler: static
# libraries (linked with the toolchain's -static runtime), nothing installed, and
# only the libraries some target links (EXCLUDE_FROM_ALL), so gmock costs nothing
# unless it is used.
# Also includes the GoogleTest module (gtest_discover_tests) and defines
# zefra_add_gtests, below.

if(CMAKE_CROSSCOMPILING)
  set(ZEFRA_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
      "GoogleTest sources built for cross builds (Debian package googletest)")
  if(NOT EXISTS "${ZEFRA_GTEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "No GoogleTest sources at ${ZEFRA_GTEST_SOURCE_DIR}: "
                        "install the googletest package or set ZEFRA_GTEST_SOURCE_DIR")
  endif()
  # A function keeps GoogleTest's option variables out of the caller's scope.
  function(_zefra_add_googletest)
    # GoogleTest's options must honour these plain variables; its subprojects reset
    # the policies with an old cmake_minimum_required, so give CMP0077 a default.
    set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)
    set(INSTALL_GTEST OFF)
    set(BUILD_GMOCK ON)
    set(gtest_force_shared_crt OFF)   # MSVC only; the runtime comes from the toolchain's -static
    set(gtest_build_tests OFF)
    set(gtest_build_samples OFF)
    set(gmock_build_tests OFF)
    set(BUILD_SHARED_LIBS OFF)
    add_subdirectory("${ZEFRA_GTEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/_deps/googletest"
                     EXCLUDE_FROM_ALL SYSTEM)
  endfunction()
  if(NOT TARGET gtest)
    _zefra_add_googletest()
  endif()
  # GoogleTest 1.11 and later define these names itself; older releases do not.
  foreach(_zefra_gtest_lib IN ITEMS gtest gtest_main gmock gmock_main)
    if(TARGET ${_zefra_gtest_lib} AND NOT TARGET GTest::${_zefra_gtest_lib})
      add_library(GTest::${_zefra_gtest_lib} ALIAS ${_zefra_gtest_lib})
    endif()
  endforeach()
  unset(_zefra_gtest_lib)
else()
  find_package(GTest REQUIRED)
endif()

include(GoogleTest)

# zefra_add_gtests(<target> [LABELS <label>] [TIMEOUT <seconds>])
# Registers a GoogleTest executable with ctest.
# Native builds get one ctest test per GoogleTest test (gtest_discover_tests after
# linking); TIMEOUT then applies to each test.
# Cross builds get one ctest test for the whole executable, run through the
# emulator; TIMEOUT then applies to the whole run. The build needs no Wine, and
# Wine starts once per executable rather than once per test; GoogleTest's output
# still names every failure.
function(zefra_add_gtests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABELS;TIMEOUT" "")
  set(properties)
  if(DEFINED arg_LABELS)
    list(APPEND properties LABELS ${arg_LABELS})
  endif()
  if(DEFINED arg_TIMEOUT)
    list(APPEND properties TIMEOUT ${arg_TIMEOUT})
  endif()
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
    if(properties)
      set_tests_properties(${target} PROPERTIES ${properties})
    endif()
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 30 PROPERTIES ${properties})
  endif()
endfunction()
