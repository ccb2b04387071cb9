# Helpers shared by every CMakeLists of the suite.

# All library targets that exist, lowest first; tests and benchmarks link them all
# (static libraries: only what is used is pulled in).
set(VTLO_ALL_LIBS "" CACHE INTERNAL "")

# vtlo_library(name folder [deps...])
# One static library per library folder, made of every .cpp in it. Headers live
# beside the sources; the folder is the include directory. A folder without
# sources yet makes no target.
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
  target_include_directories(${target} PUBLIC ${dir})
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
