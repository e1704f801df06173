# The compiler and linker flags Debian builds its packages with (dpkg-buildflags: fortified functions,
# stack protector, read-only relocations, immediate binding), added to the project's own.
find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
foreach(_what CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(COMMAND ${DPKG_BUILDFLAGS} --get ${_what} OUTPUT_VARIABLE _flags
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(DPKG_${_what} "${_flags}")
endforeach()
# The optimisation level stays the build type's; the rest is taken as it comes.
string(REGEX REPLACE "(^| )-O[0-9s]( |$)" " " DPKG_CXXFLAGS "${DPKG_CXXFLAGS}")
string(REGEX REPLACE "(^| )-g( |$)" " " DPKG_CXXFLAGS "${DPKG_CXXFLAGS}")
set(CMAKE_CXX_FLAGS "${CMAKE_CXX_FLAGS} ${DPKG_CPPFLAGS} ${DPKG_CXXFLAGS}")
foreach(_kind EXE SHARED MODULE)
  set(CMAKE_${_kind}_LINKER_FLAGS "${CMAKE_${_kind}_LINKER_FLAGS} ${DPKG_LDFLAGS} -Wl,-z,now")
endforeach()
