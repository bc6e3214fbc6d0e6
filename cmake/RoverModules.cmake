# Helpers that every folder's CMakeLists.txt uses: one library a folder, one test binary a test folder.
set(ROVER_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter -Wno-missing-field-initializers)

# Precompiled headers: the heaviest headers (JSON, formatting, GoogleTest, the standard library parts
# most sources use) are compiled once a build tree, by two small donor targets, and every library,
# test and benchmark reuses them. Off by default under a compiler launcher (ccache cannot cache
# compilations that use a precompiled header without extra settings).
if(CMAKE_CXX_COMPILER_LAUNCHER OR DEFINED ENV{CMAKE_CXX_COMPILER_LAUNCHER})
  set(_rover_pch_default OFF)
else()
  set(_rover_pch_default ON)
endif()
option(ROVER_PCH "Precompile the heaviest headers" ${_rover_pch_default})
set(ROVER_PCH_HEADERS <nlohmann/json.hpp> <fmt/format.h> <SDL2/SDL.h> <algorithm> <any> <array> <atomic>
    <chrono> <cmath> <deque> <filesystem> <functional> <list> <map> <memory> <mutex> <optional> <set> <span>
    <sstream> <string> <string_view> <unordered_map> <variant> <vector>)

# Test sources are built without optimisation in every tree: they only drive the libraries (built as
# the tree says), and unoptimised they compile in about half the time.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(ROVER_TEST_OPTIONS)
else()
  set(ROVER_TEST_OPTIONS -O0)
endif()

# Libraries compile as unity sources (a few .cpp files a compilation), which parses their shared headers
# once a batch; tests do not (their files share helper names).
option(ROVER_UNITY_BUILD "Compile library sources in batches" ON)

# rover_use_pch(<target> [TEST]) : the target's C++ sources start from the precompiled headers (the
# donor targets are made at the first use, TEST adding GoogleTest).
function(rover_use_pch target)
  if(NOT ROVER_PCH)
    return()
  endif()
  set(donor rover_pch)
  set(headers ${ROVER_PCH_HEADERS})
  set(libs nlohmann_json::nlohmann_json fmt::fmt)
  if("TEST" IN_LIST ARGN)
    set(donor rover_pch_test)
    list(APPEND headers <gtest/gtest.h>)
    list(APPEND libs GTest::gtest)
  endif()
  if(NOT TARGET ${donor})
    set(source "${CMAKE_BINARY_DIR}/pch/${donor}.cpp")
    file(WRITE "${source}" "// Compiles the precompiled headers.\n")
    add_library(${donor} OBJECT "${source}")
    target_compile_options(${donor} PRIVATE ${ROVER_WARNINGS})
    if("TEST" IN_LIST ARGN)
      target_compile_options(${donor} PRIVATE ${ROVER_TEST_OPTIONS})
    endif()
    target_link_libraries(${donor} PRIVATE ${libs})
    target_precompile_headers(${donor} PRIVATE ${headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${donor})
endfunction()

# rover_module(<target> [DEPS <targets...>]) : a library from every .cpp in this folder (not recursive).
function(rover_module target)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(_src)
    add_library(${target} STATIC ${_src})
    set_target_properties(${target} PROPERTIES UNITY_BUILD ${ROVER_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE 8)
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_compile_options(${target} PRIVATE ${ROVER_WARNINGS})
    target_link_libraries(${target} PUBLIC ${M_DEPS})
    target_compile_definitions(${target} PUBLIC ROVER_CONTENT_DIR="${CMAKE_SOURCE_DIR}/content")
    rover_use_pch(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${M_DEPS})
    target_compile_definitions(${target} INTERFACE ROVER_CONTENT_DIR="${CMAKE_SOURCE_DIR}/content")
  endif()
endfunction()

# rover_test(<target> [DEPS <targets...>] [SHARED <files...>]) : a GoogleTest binary from every .cpp
# in this folder. SHARED names helper sources that other test binaries use too: they are compiled
# once, into the object library <target>_shared, which this test links and the others link instead
# of compiling them again.
function(rover_test target)
  cmake_parse_arguments(T "" "" "DEPS;SHARED" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  set(_shared)
  if(T_SHARED)
    foreach(f ${T_SHARED})
      list(APPEND _shared "${CMAKE_CURRENT_SOURCE_DIR}/${f}")
    endforeach()
    list(REMOVE_ITEM _src ${_shared})
    add_library(${target}_shared OBJECT ${_shared})
    target_compile_options(${target}_shared PRIVATE ${ROVER_WARNINGS} ${ROVER_TEST_OPTIONS})
    target_link_libraries(${target}_shared PUBLIC ${T_DEPS} GTest::gmock GTest::gtest Threads::Threads)
    target_compile_definitions(${target}_shared PRIVATE ROVER_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}" ROVER_BINARY_DIR="${CMAKE_BINARY_DIR}")
    rover_use_pch(${target}_shared TEST)
  endif()
  add_executable(${target} ${_src})
  target_compile_options(${target} PRIVATE ${ROVER_WARNINGS} ${ROVER_TEST_OPTIONS})
  target_link_libraries(${target} PRIVATE ${T_DEPS} GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
  if(T_SHARED)
    target_link_libraries(${target} PRIVATE ${target}_shared)
  endif()
  target_compile_definitions(${target} PRIVATE ROVER_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}" ROVER_BINARY_DIR="${CMAKE_BINARY_DIR}")
  rover_use_pch(${target} TEST)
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
  rover_use_pch(${target})
endfunction()
