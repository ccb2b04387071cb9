# Helpers shared by every CMakeLists of the suite.

# All library targets that exist, lowest first; tests and benchmarks link them all
# (static libraries: only what is used is pulled in).
set(VTLO_ALL_LIBS "" CACHE INTERNAL "")

# vtlo_library(name folder [deps...])
# One static library per library folder, made of every .cpp in it. Headers live
# beside the sources and are included by their folder from library/
# ("symmetry/vtlo_gspacegroups.h"): library/ is the one include root every
# library target gives. A folder without sources yet makes no target.
function(vtlo_library name folder)
  set(dir ${CMAKE_SOURCE_DIR}/${folder})
  if(NOT EXISTS ${dir})
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(target vtlo_${name})
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/library)
  foreach(dep ${ARGN})
    if(TARGET vtlo_${dep})
      target_link_libraries(${target} PUBLIC vtlo_${dep})
    endif()
  endforeach()
  if(name STREQUAL "HDF5")
    target_include_directories(${target} PUBLIC ${HDF5_INCLUDE_DIRS})
    target_link_libraries(${target} PUBLIC ${HDF5_C_LIBRARIES})
  endif()
  if(OpenMP_CXX_FOUND)
    target_link_libraries(${target} PUBLIC OpenMP::OpenMP_CXX)
  endif()
  if(EXISTS ${dir}/extra.cmake)
    include(${dir}/extra.cmake)
  endif()
  set(VTLO_ALL_LIBS ${target} ${VTLO_ALL_LIBS} CACHE INTERNAL "")
endfunction()

# vtlo_python_module(name [TEST] SOURCES src... [LIBS lib...])
# One Python extension module: a shared library against Debian's Python 3.11
# that does not link libpython, carries its own static copy of vtlopy and
# exports nothing but PyInit_<name>. Modules go to <build>/python, test-only
# ones (TEST) to <build>/test-modules, which is never installed.
function(vtlo_python_module name)
  cmake_parse_arguments(PM "TEST" "" "SOURCES;LIBS" ${ARGN})
  Python3_add_library(${name} MODULE WITH_SOABI ${PM_SOURCES})
  target_link_libraries(${name} PRIVATE vtlopy ${PM_LIBS})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports)
  file(WRITE ${script} "{\n  global: PyInit_${name};\n  local: *;\n};\n")
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--version-script=${script})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${script})
  if(PM_TEST)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-modules)
  else()
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/python)
  endif()
  set_property(GLOBAL APPEND PROPERTY VTLO_PYTHON_MODULES ${name})
endfunction()
