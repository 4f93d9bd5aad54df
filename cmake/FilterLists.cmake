# The ad-filter lists that the program ships, converted at build time by zefra-lists from
# their sources, pinned by version (scripts/fetch-lists.sh fetches the npm one):
# build/share/zefra/filters/<name>.txt with a NOTICE of where each came from and its
# licence, and the converter's reports in build/filter-reports. The program finds them at
# <its folder>/../share/zefra/filters, in the build tree as installed.
set(ZEFRA_EASYLIST_PACKAGE webext-ublock-origin-firefox)
set(ZEFRA_EASYLIST_PACKAGE_VERSION "1.67.0+dfsg-1~deb12u1")
set(ZEFRA_ADGUARD_RULESETS_VERSION "3.3.20260320140136")

set(ZEFRA_EASYLIST_FILE "" CACHE FILEPATH
  "EasyList's text; empty: the one of Debian's ${ZEFRA_EASYLIST_PACKAGE} ${ZEFRA_EASYLIST_PACKAGE_VERSION}")
if(ZEFRA_EASYLIST_FILE STREQUAL "")
  execute_process(COMMAND dpkg-query -W -f=\${Version} ${ZEFRA_EASYLIST_PACKAGE}
    OUTPUT_VARIABLE _zefra_easylist_version RESULT_VARIABLE _zefra_easylist_status ERROR_QUIET)
  if(NOT _zefra_easylist_status EQUAL 0)
    message(FATAL_ERROR "No ${ZEFRA_EASYLIST_PACKAGE} for EasyList: run scripts/install-deps.sh")
  endif()
  if(NOT _zefra_easylist_version STREQUAL ZEFRA_EASYLIST_PACKAGE_VERSION)
    message(FATAL_ERROR "EasyList is pinned to ${ZEFRA_EASYLIST_PACKAGE} ${ZEFRA_EASYLIST_PACKAGE_VERSION}, "
                        "this machine has ${_zefra_easylist_version}: move the pin in "
                        "cmake/FilterLists.cmake (and read the converter's report), or set ZEFRA_EASYLIST_FILE")
  endif()
  execute_process(COMMAND dpkg-query -L ${ZEFRA_EASYLIST_PACKAGE} OUTPUT_VARIABLE _zefra_easylist_files)
  string(REGEX MATCH "[^\n]*/assets/thirdparties/easylist/easylist\\.txt" _zefra_easylist "${_zefra_easylist_files}")
  set(_zefra_easylist_source "Debian's ${ZEFRA_EASYLIST_PACKAGE} ${ZEFRA_EASYLIST_PACKAGE_VERSION}")
else()
  set(_zefra_easylist ${ZEFRA_EASYLIST_FILE})
  set(_zefra_easylist_source ${ZEFRA_EASYLIST_FILE})
endif()
set(_zefra_adguard ${PROJECT_SOURCE_DIR}/third_party/lists/adguard-chinese-${ZEFRA_ADGUARD_RULESETS_VERSION}.txt)
foreach(_zefra_list IN ITEMS _zefra_easylist _zefra_adguard)
  if(NOT EXISTS "${${_zefra_list}}")
    message(FATAL_ERROR "No ad-filter list at \"${${_zefra_list}}\": run scripts/install-deps.sh "
                        "(scripts/fetch-lists.sh fetches the npm one)")
  endif()
endforeach()

set(ZEFRA_FILTERS_DIR ${CMAKE_BINARY_DIR}/share/zefra/filters)
set(_zefra_filter_outputs)
foreach(_zefra_entry IN ITEMS
    "easylist.txt|${_zefra_easylist}|${_zefra_easylist_source}"
    "adguard-chinese.txt|${_zefra_adguard}|npm's @adguard/dnr-rulesets ${ZEFRA_ADGUARD_RULESETS_VERSION}, ruleset 224")
  string(REPLACE "|" ";" _zefra_entry "${_zefra_entry}")
  list(GET _zefra_entry 0 _name)
  list(GET _zefra_entry 1 _input)
  list(GET _zefra_entry 2 _source)
  add_custom_command(OUTPUT ${ZEFRA_FILTERS_DIR}/${_name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZEFRA_FILTERS_DIR} ${CMAKE_BINARY_DIR}/filter-reports
    COMMAND zefra-lists ${_input} -o ${ZEFRA_FILTERS_DIR}/${_name}
            --report ${CMAKE_BINARY_DIR}/filter-reports/${_name} --source "${_source}"
    DEPENDS zefra-lists ${_input}
    COMMENT "Converting the ad-filter list ${_name}"
    VERBATIM)
  list(APPEND _zefra_filter_outputs ${ZEFRA_FILTERS_DIR}/${_name})
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/packaging/filters/NOTICE.in ${ZEFRA_FILTERS_DIR}/NOTICE @ONLY)
add_custom_target(zefra_filter_lists ALL DEPENDS ${_zefra_filter_outputs})
# The program is built with the lists it reads, whichever targets a build asks for.
if(TARGET zefra)
  add_dependencies(zefra zefra_filter_lists)
endif()
