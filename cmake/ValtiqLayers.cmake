# A layer is one folder under src/ built as an object library named
# valtiq_<folder>. Sources and resources are picked up from the folder, so
# adding a file to a layer needs no edit here. DEPENDS documents which layers
# above it a layer may use; the objects of every layer go into one shared
# library (see src/CMakeLists.txt), so no layer links another's objects.
function(valtiq_layer name)
  cmake_parse_arguments(L "" "" "DEPENDS;QT" ${ARGN})
  set(qtlibs)
  foreach(q ${L_QT})
    list(APPEND qtlibs Qt6::${q})
  endforeach()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(NOT srcs)
    # A layer still to be written: an empty interface keeps the graph whole.
    add_library(valtiq_${name} INTERFACE)
    target_include_directories(valtiq_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(valtiq_${name} INTERFACE ${qtlibs})
    return()
  endif()
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(valtiq_${name} OBJECT ${srcs} ${hdrs})
  target_include_directories(valtiq_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(valtiq_${name} PUBLIC ${qtlibs})
endfunction()
