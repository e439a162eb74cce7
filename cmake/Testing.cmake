# GoogleTest for both builds and one helper to declare a test program.
include(GoogleTest)
enable_testing()

if(WIN32)
  # Built from Debian's sources with the cross compiler.
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  target_compile_options(gtest PRIVATE -w)
  # Our own main() (tests/support/winetestmain.cpp): the process does not end
  # while a thread GoogleTest started is still starting.
  set(TM_GTEST_MAIN tm_winetestmain)
else()
  find_package(GTest REQUIRED)
  set(TM_GTEST_MAIN GTest::gtest_main)
endif()

# tm_add_test(<name> SOURCES ... LIBS ... [LABELS ...]); label "threads" for tests
# that also run under ThreadSanitizer; SERIAL for tests that measure time and must
# run alone; FIXTURES names ctest fixtures the Wine cases need (e.g. a registration).
# Every test case becomes one ctest test; in the windows build each case runs in
# Wine, named wine.<suite>.<case>.
function(tm_add_test name)
  cmake_parse_arguments(T "SERIAL" "" "SOURCES;LIBS;LABELS;FIXTURES" ${ARGN})
  # The ThreadSanitizer configuration builds only the tests labelled "threads".
  if(TM_SANITIZE STREQUAL "tsan" AND NOT "threads" IN_LIST T_LABELS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${TM_GTEST_MAIN})
  # Header-only helpers (tempdir.h) for every test program.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  if(WIN32)
    # Cases are listed by running the program in Wine when ctest starts.
    set(labels "wine;${T_LABELS}")
    gtest_discover_tests(${name} TEST_PREFIX "wine." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
  else()
    set(labels "${T_LABELS}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
  # gtest_discover_tests flattens list-valued PROPERTIES, so the properties are set
  # on every discovered case by a script that ctest runs after the discovery.
  set(properties "LABELS \"${labels}\" TIMEOUT 300 RUN_SERIAL ${T_SERIAL}")
  if(T_FIXTURES)
    string(APPEND properties " FIXTURES_REQUIRED \"${T_FIXTURES}\"")
  endif()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${script}
       "foreach(case IN LISTS ${name}_TESTS)\n"
       "  set_tests_properties(\"\${case}\" PROPERTIES ${properties})\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
