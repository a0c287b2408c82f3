# Fails when a file of the core includes a Qt header, or a core folder's CMake code brings Qt in:
# the core builds and runs without Qt, and only app/ may use it.
#   cmake -DROOT=<source tree> -P core_without_qt.cmake
# reads the folders graphics, picture, analysis, transform, support, study and session under ROOT (those
# that are there) and names every offending line.
if(NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "ROOT is not a folder: '${ROOT}'")
endif()

# <QtCore/qglobal.h>, <QString>, "qimage.h"; not <queue> or <quadmath.h>.
set(qt_include "#[ \t]*include[ \t]*[<\"](Qt[A-Za-z0-9]*/|Q[A-Z][A-Za-z0-9]*[>\"]|q[a-z0-9_]+\\.h[>\"])")
set(qt_cmake "Qt[0-9]*::|find_package[ \t]*\\([ \t]*Qt")

set(read 0)
set(found "")
foreach(dir graphics picture analysis transform support study session)
  if(NOT IS_DIRECTORY "${ROOT}/${dir}")
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/${dir}/*")
  foreach(file IN LISTS files)
    if(file MATCHES "\\.(h|hh|hpp|c|cc|cpp|cxx|inc|ipp)$")
      file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include")
      foreach(line IN LISTS lines)
        if(line MATCHES "${qt_include}" AND NOT line MATCHES "quadmath\\.h")
          list(APPEND found "${file}: ${line}")
        endif()
      endforeach()
      math(EXPR read "${read} + 1")
    elseif(file MATCHES "(^|/)CMakeLists\\.txt$|\\.cmake$")
      file(STRINGS "${ROOT}/${file}" lines REGEX "${qt_cmake}")
      foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(NOT line MATCHES "^#")
          list(APPEND found "${file}: ${line}")
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()

if(read EQUAL 0)
  message(FATAL_ERROR "no source file of the core under '${ROOT}'")
endif()
if(found)
  list(JOIN found "\n  " listing)
  message(FATAL_ERROR "the core uses Qt:\n  ${listing}")
endif()
message(STATUS "${read} source files of the core, none includes a Qt header")
