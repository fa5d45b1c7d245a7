# cmake -D SUITES_OF=<file> -P ListSuites.cmake: run after a test program is linked. Lists the
# program's GoogleTest suites and writes the ctest file that registers one test per suite, run
# by one start of the program (tessera_test in Targets.cmake writes <file>, which sets
# TEST_PROGRAM, LAUNCHERS, PREFIXES, SUITE_PROPERTIES and CTEST_FILE).
#
# A suite rather than every single test is one ctest test because starting a sanitized program
# costs up to half a second (mapping and registering its globals, the leak check at exit): once
# per test, that start was a third of the whole test run.
include("${SUITES_OF}")

execute_process(COMMAND ${LAUNCHER_0} "${TEST_PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "${TEST_PROGRAM} --gtest_list_tests failed (${status}):\n${errors}")
endif()

# Suite lines end with '.' (a typed suite adds "  # TypeParam = ..."); test lines are indented.
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(script "")
list(LENGTH PREFIXES variants)
math(EXPR last "${variants} - 1")
foreach(variant RANGE ${last})
  list(GET PREFIXES ${variant} prefix)
  if(prefix STREQUAL "-")
    set(prefix "")
  endif()
  set(command "")
  foreach(word IN LISTS LAUNCHER_${variant})
    string(APPEND command " [==[${word}]==]")
  endforeach()
  foreach(suite IN LISTS suites)
    string(APPEND script "add_test([==[${prefix}${suite}]==]${command} [==[${TEST_PROGRAM}]==] "
      "[==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${prefix}${suite}]==] PROPERTIES ${SUITE_PROPERTIES})\n")
  endforeach()
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
