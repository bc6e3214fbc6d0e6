# Helpers that every folder's CMakeLists.txt uses: one library a folder, one test binary a test folder.
set(ROVER_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter -Wno-missing-field-initializers)

# rover_module(<target> [DEPS <targets...>]) : a library from every .cpp in this folder (not recursive).
function(rover_module target)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(_src)
    add_library(${target} STATIC ${_src})
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_compile_options(${target} PRIVATE ${ROVER_WARNINGS})
    target_link_libraries(${target} PUBLIC ${M_DEPS})
    target_compile_definitions(${target} PUBLIC ROVER_CONTENT_DIR="${CMAKE_SOURCE_DIR}/content")
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${M_DEPS})
    target_compile_definitions(${target} INTERFACE ROVER_CONTENT_DIR="${CMAKE_SOURCE_DIR}/content")
  endif()
endfunction()

# rover_test(<target> [DEPS <targets...>]) : a GoogleTest binary from every .cpp in this folder.
function(rover_test target)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${target} ${_src})
  target_compile_options(${target} PRIVATE ${ROVER_WARNINGS})
  target_link_libraries(${target} PRIVATE ${T_DEPS} GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${target} PRIVATE ROVER_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}" ROVER_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=1")
endfunction()

# rover_bench(<target> [DEPS <targets...>]) : a Google Benchmark binary from every .cpp in this folder.
function(rover_bench target)
  cmake_parse_arguments(B "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${target} ${_src})
  target_compile_options(${target} PRIVATE ${ROVER_WARNINGS})
  target_link_libraries(${target} PRIVATE ${B_DEPS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
endfunction()
