# A layer is one folder under src/. Sources and resources are picked up from
# the folder, so adding a file to a layer needs no edit here.
#
#   valtiq_layer(NAME
#                [DEPENDS layer...]          layers its headers use
#                [PRIVATE_DEPENDS layer...]  layers only its sources use
#                [QT Component...]           Qt modules its headers use
#                [PRIVATE_QT Component...])  Qt modules only its sources use
#
# Each layer gives two targets:
#   valtiq_NAME_api  an interface: the layer's include root and what its
#                    headers need. Other layers and programs link this one.
#   valtiq_NAME      a static library with the code, compiled against the
#                    layer's own interface and those of the layers it lists
#                    only. The shared libraries take it whole (see
#                    valtiq_shared_library), so its code is in one library.
#
# The include root of a layer holds only that layer's folder, so a source can
# reach the headers of the layers it lists (and what their headers use), and
# an include of any other layer does not compile. A layer may list only the
# layers defined before it: src/CMakeLists.txt adds them in the architecture's
# order.
function(valtiq_layer name)
  cmake_parse_arguments(L "" "" "DEPENDS;PRIVATE_DEPENDS;QT;PRIVATE_QT" ${ARGN})
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "valtiq_layer(${name}): unknown arguments ${L_UNPARSED_ARGUMENTS}")
  endif()
  foreach(dep IN LISTS L_DEPENDS L_PRIVATE_DEPENDS)
    if(NOT TARGET valtiq_${dep}_api)
      message(FATAL_ERROR "valtiq_layer(${name}): '${dep}' is not a layer defined before it; "
                          "a layer uses only the layers above it")
    endif()
  endforeach()
  list(TRANSFORM L_DEPENDS PREPEND valtiq_)
  list(TRANSFORM L_DEPENDS APPEND _api)
  list(TRANSFORM L_PRIVATE_DEPENDS PREPEND valtiq_)
  list(TRANSFORM L_PRIVATE_DEPENDS APPEND _api)
  list(TRANSFORM L_QT PREPEND Qt6::)
  list(TRANSFORM L_PRIVATE_QT PREPEND Qt6::)

  # The layer's include root: a folder with one link, NAME -> src/NAME.
  set(root ${PROJECT_BINARY_DIR}/layer-include/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${name} SYMBOLIC)

  add_library(valtiq_${name}_api INTERFACE)
  target_include_directories(valtiq_${name}_api INTERFACE ${root})
  target_link_libraries(valtiq_${name}_api INTERFACE ${L_DEPENDS} ${L_QT})

  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(valtiq_${name} STATIC ${srcs} ${hdrs})
  target_link_libraries(valtiq_${name}
    PUBLIC valtiq_${name}_api
    PRIVATE ${L_PRIVATE_DEPENDS} ${L_PRIVATE_QT})
endfunction()

# valtiq_shared_library(TARGET LAYERS layer... [LINK target...]): a shared
# library made of the whole code of the layers named (registrations that run
# at load time included), whose users get those layers' interfaces. LINK
# names what the library itself links, publicly.
function(valtiq_shared_library target)
  cmake_parse_arguments(S "" "" "LAYERS;LINK" ${ARGN})
  set(code ${S_LAYERS})
  list(TRANSFORM code PREPEND valtiq_)
  set(apis ${code})
  list(TRANSFORM apis APPEND _api)
  list(JOIN code "," code)
  add_library(${target} SHARED)
  # The layers' code comes first on the link line, so the libraries after it
  # resolve what it uses.
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${code}>")
  target_link_libraries(${target} PUBLIC ${S_LINK} ${apis})
  # A symbol that no library linked defines is an error here, not at the
  # first run. Clang links the sanitizers' run time into programs only, so
  # its sanitized libraries leave those symbols to the program.
  if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (VALTIQ_SANITIZE OR VALTIQ_FUZZ)))
    target_link_options(${target} PRIVATE LINKER:--no-undefined)
  endif()
endfunction()
