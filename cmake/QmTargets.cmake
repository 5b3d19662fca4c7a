# Each subsystem folder becomes a library of its own; sources are picked up by folder,
# so adding a file never means editing this list.

function(qm_core_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp ${CMAKE_SOURCE_DIR}/src/${name}/*.h)
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(qm_${name} STATIC ${srcs})
  add_dependencies(qm_${name} qm_layers)
  target_include_directories(qm_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(qm_${name} PUBLIC Qt6::Core Qt6::Gui ${ARG_DEPS})
endfunction()

function(qm_ui_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/src/${name}/ui/*.cpp ${CMAKE_SOURCE_DIR}/src/${name}/ui/*.h
       ${CMAKE_SOURCE_DIR}/src/${name}/ui/*.ui)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(qm_${name}_ui STATIC ${srcs})
  add_dependencies(qm_${name}_ui qm_layers)
  target_include_directories(qm_${name}_ui PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(qm_${name}_ui PUBLIC Qt6::Widgets ${ARG_DEPS})
endfunction()

# tests/<name>/*.cpp -> test_<name>, run through CTest.
function(qm_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" tname ${name})
  add_executable(test_${tname} ${srcs})
  target_include_directories(test_${tname} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(test_${tname} PRIVATE qm_testsupport ${ARG_DEPS})
  target_compile_definitions(test_${tname} PRIVATE QM_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
                                                    QM_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(test_${tname} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
