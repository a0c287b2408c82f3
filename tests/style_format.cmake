# Fails when a C++ file of the project drifts from .clang-format, naming each such file.
#   cmake -DROOT=<source tree> -DCLANG_FORMAT=<program> -P style_format.cmake
# Reads every .h and .cpp below ROOT except build folders and the picture corpus.
if(NOT IS_DIRECTORY "${ROOT}" OR NOT EXISTS "${CLANG_FORMAT}")
  message(FATAL_ERROR "usage: cmake -DROOT=<folder> -DCLANG_FORMAT=<program> -P style_format.cmake")
endif()

file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp")
list(FILTER files EXCLUDE REGEX "^(build[^/]*|tests/corpus)/")
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "no C++ files below ${ROOT}")
endif()

set(drift "")
foreach(file IN LISTS files)
  execute_process(COMMAND "${CLANG_FORMAT}" --dry-run -Werror "${file}"
                  WORKING_DIRECTORY "${ROOT}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(NOT result EQUAL 0)
    list(APPEND drift "${file}")
  endif()
endforeach()

if(drift)
  list(JOIN drift "\n  " listing)
  message(FATAL_ERROR "these files drift from .clang-format (run clang-format -i on them):\n  ${listing}")
endif()
message(STATUS "${count} files match .clang-format")
