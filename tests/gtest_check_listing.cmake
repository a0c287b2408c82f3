# Run by CTest before the tests, just ahead of gtest_discover_tests' own listing (see
# blocklab_add_test in tests/CMakeLists.txt). When a GoogleTest program cannot list its cases,
# CMake's listing stops the whole CTest run with an error; here the program's list of tests is
# written instead as one test that fails as the listing did, so every other test still runs.
# Set by the caller: gtest_program, gtest_failing (the failing test's name), gtest_ctest_file
# (the file CMake's listing writes and includes, made again only when older than the program).
if(NOT EXISTS "${gtest_program}")
  return()
endif()
if(EXISTS "${gtest_ctest_file}" AND "${gtest_ctest_file}" IS_NEWER_THAN "${gtest_program}")
  return()
endif()
execute_process(COMMAND "${gtest_program}" --gtest_list_tests
  OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  file(WRITE "${gtest_ctest_file}"
    "add_test([==[${gtest_failing}]==] [==[${gtest_program}]==] --gtest_list_tests)\n")
endif()
