# Run by CTest before the tests (see blocklab_add_test in tests/CMakeLists.txt): registers every
# test function of one Qt Test program as a CTest test of its own. The listing is kept beside the
# program and made again whenever the program is newer. Set by the caller: qtest_program,
# qtest_prefix, qtest_listing, qtest_environment, qtest_timeout.

# A program that is missing or cannot list its functions is one test that fails as it did.
macro(qtest_add_failing name)
  add_test("${qtest_prefix}${name}" "${qtest_program}" -functions)
  set_tests_properties("${qtest_prefix}${name}" PROPERTIES ENVIRONMENT "${qtest_environment}")
endmacro()

if(NOT EXISTS "${qtest_program}")
  add_test("${qtest_prefix}NOT_BUILT" "${qtest_program}")
  return()
endif()

if(NOT EXISTS "${qtest_listing}" OR "${qtest_program}" IS_NEWER_THAN "${qtest_listing}")
  execute_process(COMMAND "${qtest_program}" -functions
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
  if(NOT status EQUAL 0)
    file(REMOVE "${qtest_listing}")
    qtest_add_failing(listing_functions)
    return()
  endif()
  # One "name()" a line; the listing stores the names.
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" functions "${output}")
  list(TRANSFORM functions REPLACE "\\(\\)$" "")
  file(WRITE "${qtest_listing}" "set(qtest_functions \"${functions}\")\n")
endif()

include("${qtest_listing}")
if(NOT qtest_functions)
  qtest_add_failing(no_functions)
  return()
endif()
# Skipped: something skipped and nothing failed (initTestCase and cleanupTestCase always pass).
foreach(function IN LISTS qtest_functions)
  set(name "${qtest_prefix}${function}")
  add_test("${name}" "${qtest_program}" "${function}")
  set_tests_properties("${name}" PROPERTIES TIMEOUT "${qtest_timeout}"
    ENVIRONMENT "${qtest_environment}" SKIP_REGULAR_EXPRESSION "Totals: [0-9]+ passed, 0 failed, [1-9][0-9]* skipped")
endforeach()
