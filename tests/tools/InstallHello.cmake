# Installs the build tree into a fresh prefix, builds examples/hello.cpp as
# another project would, once with find_package(lstpkg CONFIG) and once with
# pkg-config, runs each on a copy of examples/staff.txt, and runs the
# installed lstore on the result; builds and runs examples/stats.cpp (the
# table analysis) the same two ways; sees the man page, the completion and
# the documents installed, show's help naming the filter reference and man
# finding the page; and sees that the installed headers are the
# library's surface, whole: a client of every one of them compiles against
# the installed tree alone, for each host version, and the library's own
# helpers are not among them.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=...
#         -DCXX=... [-DLINK_FLAGS=...] -P InstallHello.cmake
# LINK_FLAGS: what a program linking the installed libraries needs besides
# them (-fsanitize=thread for a tree built with ThreadSanitizer).
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(JOIN " " cmd ${ARGN})
    message(FATAL_ERROR "failed (${rc}): ${cmd}\n${out}\n${err}")
  endif()
  set(run_out "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")
run(${CMAKE_COMMAND} -S "${SOURCE_DIR}/examples" -B "${WORK_DIR}/hello" -G "${GENERATOR}"
    -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
run(${CMAKE_COMMAND} --build "${WORK_DIR}/hello")

# The same program built with pkg-config alone.
set(ENV{PKG_CONFIG_PATH} "${prefix}/lib/pkgconfig")
run(pkg-config --cflags --libs lstpkg)
string(STRIP "${run_out}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(link UNIX_COMMAND "${LINK_FLAGS}")
run(${CXX} "${SOURCE_DIR}/examples/hello.cpp" -o "${WORK_DIR}/hello-pc" ${flags} ${link})
run(${CXX} "${SOURCE_DIR}/examples/stats.cpp" -o "${WORK_DIR}/stats-pc" ${flags} ${link})

set(expected "Norway 5\nDenmark 2\nFrance 2\nEngineering: 12 people since 2011-08-22\n")
foreach(program "${WORK_DIR}/hello/stats" "${WORK_DIR}/stats-pc")
  run("${program}" "${SOURCE_DIR}/examples/staff.txt")
  string(FIND "${run_out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${program} printed:\n${run_out}")
  endif()
endforeach()

set(expected "3 records in Oslo:\n  Anna Berg\n  Nils Andersen\n  Yasmin Haddad\n")
foreach(program "${WORK_DIR}/hello/hello" "${WORK_DIR}/hello-pc")
  file(COPY "${SOURCE_DIR}/examples/staff.txt" DESTINATION "${WORK_DIR}")
  run("${program}" "${WORK_DIR}/staff.txt")
  string(FIND "${run_out}" "${expected}" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "${program} printed:\n${run_out}")
  endif()
endforeach()

foreach(f share/man/man1/lstore.1 share/bash-completion/completions/lstore
          share/bash-completion/completions/lstore30
          share/doc/lstpkg/filter-language.md share/doc/lstpkg/LICENSE lib/pkgconfig/lstpkg30.pc)
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

foreach(h host/rtl/FileCalls.h host/rtl/WordScan.h host/rtl/SmallCopy.h grid/DelimitedReader.h
          grid/internal/CellStore.h dataset/internal/SortedView.h)
  if(EXISTS "${prefix}/include/lstpkg/${h}")
    message(FATAL_ERROR "installed, though not the library's surface: ${h}")
  endif()
endforeach()
file(GLOB_RECURSE headers RELATIVE "${prefix}/include/lstpkg" "${prefix}/include/lstpkg/*.h")
set(client "${WORK_DIR}/every_header.cpp")
file(WRITE "${client}" "// Every installed header of lstpkg.\n")
foreach(h IN LISTS headers)
  file(APPEND "${client}" "#include \"${h}\"\n")
endforeach()
file(APPEND "${client}" "int main() { return 0; }\n")
foreach(pc lstpkg lstpkg30)
  run(pkg-config --cflags ${pc})
  string(STRIP "${run_out}" cflags)
  separate_arguments(cflags UNIX_COMMAND "${cflags}")
  run(${CXX} -fsyntax-only -Wall -Wextra -Werror ${cflags} "${client}")
endforeach()

# The installed lstore names the installed filter reference in show's help,
# and man finds the installed page beside the PATH's bin folder, as the
# README says (where man is installed).
run("${prefix}/bin/lstore" show --help)
string(FIND "${run_out}" "${prefix}/share/doc/lstpkg/filter-language.md" at)
if(at EQUAL -1)
  message(FATAL_ERROR "show --help names no installed filter reference:\n${run_out}")
endif()
find_program(MAN_PROGRAM man)
if(MAN_PROGRAM)
  run(${CMAKE_COMMAND} -E env --unset=MANPATH "PATH=${prefix}/bin:/usr/bin:/bin"
      ${MAN_PROGRAM} -w lstore)
  if(NOT run_out STREQUAL "${prefix}/share/man/man1/lstore.1\n")
    message(FATAL_ERROR "man -w lstore with ${prefix}/bin on the PATH: ${run_out}")
  endif()
endif()

# The installed lstore finds its package beside it and sees hello's edit.
run("${prefix}/bin/lstore" count "${WORK_DIR}/staff.txt" --filter "Department = 'Support'")
if(NOT run_out STREQUAL "9\n")
  message(FATAL_ERROR "installed lstore counted: ${run_out}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
