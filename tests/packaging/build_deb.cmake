# Builds the .deb files into DIR (emptied first) with CPack. Run as
# cmake -DCPACK=cpack -DCONFIG=CPackConfig.cmake -DDIR=folder -P this.
file(REMOVE_RECURSE "${DIR}")
execute_process(COMMAND "${CPACK}" --config "${CONFIG}" -B "${DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack exited with ${status}")
endif()
# One .deb a package: blocklab, and python3-blocklab where the Python package is built.
file(GLOB debs "${DIR}/*.deb")
file(GLOB programs "${DIR}/blocklab_*.deb")
file(GLOB others "${DIR}/*.deb")
list(FILTER others EXCLUDE REGEX "/(blocklab|python3-blocklab)_[^/]*\\.deb$")
list(LENGTH programs count)
if(NOT count EQUAL 1 OR others)
  message(FATAL_ERROR "cpack made ${debs} in ${DIR}")
endif()
message(STATUS "built ${debs}")
