# Helpers that declare a layer once and get it for both host versions.
#
# Every target below exists once per host version V in LST_HOST_VERSIONS, its
# name ending in the version's package suffix V0 ("30", "40"), compiled with
# LST_HOST_VERSION=V. Dependencies are given without the suffix and resolve to
# the same version.
#
# lst_objects(NAME SOURCES ... [DEPENDS ...])
#   OBJECT library: a host layer that goes into one of the host's shared
#   libraries (vcl30/vcl40, VCLDB30/VCLDB40).
# lst_shared(NAME OBJECTS ... [DEPENDS ...])
#   SHARED library made of the given object layers.
# lst_static(NAME SOURCES ... [DEPENDS ...])
#   STATIC library: a layer of the component (grid, filter, dataset), linked
#   into the package and into the tests.
# lst_test(NAME SOURCES ... [DEPENDS ...] [VERSIONS V...])
#   GoogleTest program NAME_vV per version (or only for the VERSIONS given),
#   registered with ctest under test names ending in "/vV". It is compiled
#   with LST_SOURCE_DIR, the source tree where tests find their fixtures
#   (tests/SourceFiles.h), and LST_BINARY_DIR, the build tree where they
#   write.
include_guard(GLOBAL)

function(_lst_common t v)
  target_compile_definitions(${t} PUBLIC LST_HOST_VERSION=${v})
  target_include_directories(${t} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:include/lstpkg>)
endfunction()

function(lst_objects name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPENDS" ${ARGN})
  foreach(v IN LISTS LST_HOST_VERSIONS)
    add_library(${name}${v}0 OBJECT ${L_SOURCES})
    _lst_common(${name}${v}0 ${v})
    foreach(d IN LISTS L_DEPENDS)
      target_link_libraries(${name}${v}0 PUBLIC ${d}${v}0)
    endforeach()
  endforeach()
endfunction()

function(lst_shared name)
  cmake_parse_arguments(L "" "" "OBJECTS;DEPENDS" ${ARGN})
  foreach(v IN LISTS LST_HOST_VERSIONS)
    add_library(${name}${v}0 SHARED)
    _lst_common(${name}${v}0 ${v})
    foreach(o IN LISTS L_OBJECTS)
      # Linking an object library directly puts its objects in this library;
      # they do not travel further to our consumers.
      target_link_libraries(${name}${v}0 PRIVATE ${o}${v}0)
    endforeach()
    foreach(d IN LISTS L_DEPENDS)
      target_link_libraries(${name}${v}0 PUBLIC ${d}${v}0)
    endforeach()
  endforeach()
endfunction()

function(lst_static name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPENDS" ${ARGN})
  foreach(v IN LISTS LST_HOST_VERSIONS)
    add_library(${name}${v}0 STATIC ${L_SOURCES})
    _lst_common(${name}${v}0 ${v})
    foreach(d IN LISTS L_DEPENDS)
      target_link_libraries(${name}${v}0 PUBLIC ${d}${v}0)
    endforeach()
  endforeach()
endfunction()

function(lst_test name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPENDS;VERSIONS" ${ARGN})
  if(NOT L_VERSIONS)
    set(L_VERSIONS ${LST_HOST_VERSIONS})
  endif()
  foreach(v IN LISTS L_VERSIONS)
    set(t ${name}_v${v})
    add_executable(${t} ${L_SOURCES})
    foreach(d IN LISTS L_DEPENDS)
      target_link_libraries(${t} PRIVATE ${d}${v}0)
    endforeach()
    target_link_libraries(${t} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${t} PRIVATE
      LST_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      LST_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${t} TEST_SUFFIX "/v${v}" DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()
