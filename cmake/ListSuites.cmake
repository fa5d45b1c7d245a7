# cmake -D SUITES_OF=<file> -P ListSuites.cmake: run after a test program is linked. Lists the
# program's GoogleTest suites and writes the ctest file that registers one test per suite, run
# by one start of the program. <file>, written by tessera_test in Targets.cmake, sets
# TEST_PROGRAM, LAUNCHER, BOTH_PATHS, SUITE_PROPERTIES and CTEST_FILE.
#
# A suite rather than every single test is one ctest test because starting a sanitized program
# costs up to half a second (mapping and registering its globals, the leak check at exit): once
# per test, that start was a third of the whole test run.
include("${SUITES_OF}")

execute_process(COMMAND ${LAUNCHER} "${TEST_PROGRAM}" --gtest_list_tests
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
# Appends a test per suite, named <prefix><suite> and started through `launcher`.
function(add_suites prefix launcher)
  set(command "")
  foreach(word IN LISTS launcher TEST_PROGRAM)
    string(APPEND command " [==[${word}]==]")
  endforeach()
  foreach(suite IN LISTS suites)
    string(APPEND script "add_test([==[${prefix}${suite}]==]${command} "
      "[==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${prefix}${suite}]==] PROPERTIES ${SUITE_PROPERTIES})\n")
  endforeach()
  set(script "${script}" PARENT_SCOPE)
endfunction()

add_suites("" "${LAUNCHER}")
# The scripted suites again with the interpreter's fast paths off.
if(BOTH_PATHS)
  add_suites("general_paths/" "${LAUNCHER};TESSERA_GENERAL_PATHS=1")
endif()
file(WRITE "${CTEST_FILE}" "${script}")
