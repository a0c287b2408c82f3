# Builds the .deb into DIR (emptied first) with CPack. Run as
# cmake -DCPACK=cpack -DCONFIG=CPackConfig.cmake -DDIR=folder -P this.
file(REMOVE_RECURSE "${DIR}")
execute_process(COMMAND "${CPACK}" --config "${CONFIG}" -B "${DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack exited with ${status}")
endif()
file(GLOB debs "${DIR}/*.deb")
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} .deb files in ${DIR}")
endif()
message(STATUS "built ${debs}")
