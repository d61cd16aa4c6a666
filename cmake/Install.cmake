# The installed tree, for `cmake --install`:
#   bin/               lstore, lstore30 and the packages lstpkg30.so, lstpkg40.so
#   lib/lstpkg/        the host's shared libraries, the host's terminal controls and the
#                      component's static libraries
#   include/lstpkg/    the public headers: the library's surface (never those under an
#                      internal/ folder, nor LST_PRIVATE_HEADERS)
#   lib/cmake/lstpkg/  the package configuration for find_package(lstpkg CONFIG)
#   lib/pkgconfig/     lstpkg.pc (version-4 host) and lstpkg30.pc, for pkg-config
#   share/man/man1/    the man page lstore.1
#   share/bash-completion/completions/   the bash completion of lstore
#   share/doc/lstpkg/  the filter language's reference, the README and the licence
# RUNPATHs are $ORIGIN-relative, so the tree can be moved. Included by the top
# CMakeLists.txt once every target exists.
include_guard(GLOBAL)
include(CMakePackageConfigHelpers)

foreach(v IN LISTS LST_HOST_VERSIONS)
  if(v EQUAL 4)
    set(_exe lstore)
  else()
    set(_exe lstore${v}0)
  endif()
  install(TARGETS ${_exe} RUNTIME DESTINATION bin)
  install(TARGETS lstpkg${v}0 LIBRARY DESTINATION bin)
  # The host libraries find each other in their own folder once installed.
  set_target_properties(vcl${v}0 VCLDB${v}0 PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS vcl${v}0 VCLDB${v}0 LIBRARY DESTINATION lib/lstpkg)
  install(TARGETS lst_grid${v}0 lst_sniff${v}0 lst_filter${v}0 lst_dataset${v}0 lst_analysis${v}0 host_ui${v}0
    ARCHIVE DESTINATION lib/lstpkg)
endforeach()

# The headers installed are the library's surface: every public header of
# the layers but those below, which serve the library's own code (the file
# layer's system calls, scanning a word at a time, small copies, scratch
# memory, the memory figures, a descriptor holder, the package loader's ELF
# reader, the clipboard tools' runner, the clipboard text's splitter, the
# package's registration and resources) or its tests (the reference reader
# of delimited files). No installed header includes one of them (the
# install test builds a client of every installed header).
set(LST_PRIVATE_HEADERS
  host/rtl/FileCalls.h host/rtl/WordScan.h host/rtl/SmallCopy.h host/rtl/ScratchMemory.h
  host/rtl/MemoryInfo.h host/rtl/UniqueFd.h host/app/ElfNeeded.h host/app/ProcessClipboard.h
  grid/ClipboardImport.h grid/DelimitedReader.h package/Register.h package/Resources.h)
list(TRANSFORM LST_PRIVATE_HEADERS REPLACE "[.]" "[.]" OUTPUT_VARIABLE _private)
list(JOIN _private "|" _private)
install(DIRECTORY
    ${PROJECT_SOURCE_DIR}/host ${PROJECT_SOURCE_DIR}/grid ${PROJECT_SOURCE_DIR}/sniff
    ${PROJECT_SOURCE_DIR}/filter
    ${PROJECT_SOURCE_DIR}/dataset ${PROJECT_SOURCE_DIR}/analysis ${PROJECT_SOURCE_DIR}/package
  DESTINATION include/lstpkg
  FILES_MATCHING PATTERN "*.h"
  PATTERN "internal" EXCLUDE
  REGEX "/(${_private})$" EXCLUDE)

# The package configuration is written by hand: it only names installed
# files, so the tree can move. A tree built with the sanitizers needs them in
# the programs linked with it.
set(LST_INSTALLED_LINK_OPTIONS "")
if(LST_SANITIZE)
  set(LST_INSTALLED_LINK_OPTIONS "-fsanitize=address,undefined")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/lstpkgConfig.cmake.in
  ${PROJECT_BINARY_DIR}/lstpkgConfig.cmake @ONLY)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/lstpkgConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/lstpkgConfig.cmake
              ${PROJECT_BINARY_DIR}/lstpkgConfigVersion.cmake
  DESTINATION lib/cmake/lstpkg)

# pkg-config files, one per host version: lstpkg (version 4) and lstpkg30.
foreach(v IN LISTS LST_HOST_VERSIONS)
  set(LST_PC_VERSION ${v})
  if(v EQUAL 4)
    set(LST_PC_NAME lstpkg)
  else()
    set(LST_PC_NAME lstpkg${v}0)
  endif()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/lstpkg.pc.in ${PROJECT_BINARY_DIR}/${LST_PC_NAME}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${LST_PC_NAME}.pc DESTINATION lib/pkgconfig)
endforeach()

# What is made from lstore's command line, and the documents.
install(FILES ${LST_MAN_PAGE} DESTINATION share/man/man1)
install(FILES ${LST_BASH_COMPLETION} DESTINATION share/bash-completion/completions)
# bash-completion loads a command's script by the command's name.
install(FILES ${LST_BASH_COMPLETION} DESTINATION share/bash-completion/completions
  RENAME lstore30)
install(FILES ${PROJECT_SOURCE_DIR}/docs/filter-language.md ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION share/doc/lstpkg)
