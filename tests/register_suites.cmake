# Run after a test program is built (cmake -P): lists its GoogleTest cases
# and writes a CTest file with one test per suite (fixture), which runs the
# program once for all the suite's cases (--gtest_filter=Suite.*).
#
# A test per case started the program over two thousand times a run; each
# start loads the libraries under test (and under the sanitizers maps their
# shadow memory), which was about half of what the whole run cost. The
# cases of a suite share a fixture and run in one program as they would in
# an ordinary GoogleTest run; the suites still run side by side.
#
# Input variables: PROGRAM (the test program), EMULATOR (a list: the command
# the program runs through, may be empty), NAME_PREFIX, WORKING_DIRECTORY,
# ENVIRONMENT (a list of NAME=value), OUTPUT (the CTest file to write).
execute_process(
  COMMAND ${EMULATOR} "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  TIMEOUT 60
  RESULT_VARIABLE listed
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${PROGRAM} failed (${listed}):\n${listing}\n${listing_errors}")
endif()

# Suite lines end in a dot and start in the first column (a typed or
# parameterised suite's line goes on with a comment); the cases under them
# are indented.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)

function(cv7_quoted out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "$" "\\$" value "${value}")
  string(REPLACE ";" "\\;" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

set(command "")
foreach(part IN LISTS EMULATOR)
  cv7_quoted(q "${part}")
  string(APPEND command " ${q}")
endforeach()
cv7_quoted(q "${PROGRAM}")
string(APPEND command " ${q}")
# One list value: the pairs joined by semicolons, which CTest splits again.
set(environment "")
if(ENVIRONMENT)
  string(JOIN ";" pairs ${ENVIRONMENT})
  string(REPLACE "\\" "\\\\" pairs "${pairs}")
  string(REPLACE "\"" "\\\"" pairs "${pairs}")
  string(REPLACE "$" "\\$" pairs "${pairs}")
  set(environment " \"${pairs}\"")
endif()
cv7_quoted(wd "${WORKING_DIRECTORY}")

set(content "# Made by tests/register_suites.cmake from ${PROGRAM}; do not edit.\n")
foreach(suite IN LISTS suites)
  cv7_quoted(name "${NAME_PREFIX}${suite}")
  cv7_quoted(filter "--gtest_filter=${suite}.*")
  string(APPEND content "add_test(${name}${command} ${filter})\n")
  string(APPEND content "set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${wd}")
  if(environment)
    string(APPEND content " ENVIRONMENT${environment}")
  endif()
  string(APPEND content ")\n")
endforeach()
file(WRITE "${OUTPUT}.new" "${content}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
