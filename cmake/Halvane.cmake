# Build helpers shared by every area.
#
#   halvane_area(core LIBS ZLIB::ZLIB)            -> static library halvane_core from src/core/**.cpp
#   halvane_area_tests(core LIBS halvane_core)    -> test executable halvane_core_tests from tests/core/**.cpp
#   halvane_bench(heap_pool bench_heap.cpp LIBS halvane_core)
#   halvane_fuzz(par_archive tests/fuzz/par_archive_fuzz.cpp LIBS halvane_platform)
#
# A file named main.cpp is never part of an area library: it belongs to a program target.
#
# Build cost: area libraries and test executables compile in unity batches (HALVANE_UNITY, batches of
# HALVANE_UNITY_BATCH files, `halvane_unity`); the test executables share one precompiled header of
# the test framework (`halvane_test_pch`) and compile their own sources at -O0 (HALVANE_TEST_O0); the
# linker is mold or lld when the compiler can use one (HALVANE_LINKER). A file that cannot join a batch is named in its folder's CMakeLists.txt with
# `halvane_unity_exclude`, with the reason.

include(CheckLinkerFlag)

# The fastest linker the compiler accepts: mold, then lld, else the default. HALVANE_LINKER names one
# (or "default") to override the choice.
set(HALVANE_LINKER "auto" CACHE STRING "Linker for -fuse-ld (auto, mold, lld, gold, default)")
if(HALVANE_LINKER STREQUAL "auto")
  foreach(linker mold lld)
    check_linker_flag(CXX -fuse-ld=${linker} HALVANE_HAS_LINKER_${linker})
    if(HALVANE_HAS_LINKER_${linker})
      set(HALVANE_LINKER_USED ${linker})
      break()
    endif()
  endforeach()
elseif(NOT HALVANE_LINKER STREQUAL "default")
  set(HALVANE_LINKER_USED ${HALVANE_LINKER})
endif()
if(HALVANE_LINKER_USED)
  add_link_options(-fuse-ld=${HALVANE_LINKER_USED})
  message(STATUS "Linker: ${HALVANE_LINKER_USED}")
endif()

# Compiles the target's sources in unity batches of HALVANE_UNITY_BATCH files. Batches follow the
# order of the source list, so neighbouring files of one folder share a batch.
function(halvane_unity target)
  if(HALVANE_UNITY)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_MODE BATCH
      UNITY_BUILD_BATCH_SIZE ${HALVANE_UNITY_BATCH})
  endif()
endfunction()

# Keeps the named sources (relative to the calling folder) out of unity batches: each compiles alone.
function(halvane_unity_exclude)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# The test executables' own sources (test bodies and the framework's templates) compile without
# optimisation when HALVANE_TEST_O0 is on: that halves their compile time, while the libraries under
# test keep the preset's optimisation and both sanitizers.
function(halvane_test_flags target)
  if(HALVANE_TEST_O0)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# The test framework as one precompiled header, built once by a tiny program of its own and reused
# by every test executable (the flags of all test executables are the same where they matter to
# the header: language, sanitizers, optimisation, position-independent executables).
function(halvane_test_pch target)
  if(NOT HALVANE_TEST_PCH)
    return()
  endif()
  if(NOT TARGET halvane_test_pch)
    set(anchor ${PROJECT_BINARY_DIR}/halvane_test_pch.cpp)
    file(GENERATE OUTPUT ${anchor} CONTENT "int main()\n{\n    return 0;\n}\n")
    add_executable(halvane_test_pch ${anchor})
    target_link_libraries(halvane_test_pch PRIVATE GTest::gmock GTest::gtest)
    target_precompile_headers(halvane_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
    halvane_warnings(halvane_test_pch)
    halvane_test_flags(halvane_test_pch)
    set_target_properties(halvane_test_pch PROPERTIES UNITY_BUILD OFF)
  endif()
  target_precompile_headers(${target} REUSE_FROM halvane_test_pch)
endfunction()

function(halvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # g++ 12 at -O3 reports impossible overlaps inside std::string concatenation (a known false
  # positive of its -Wrestrict); the warning says nothing about our code there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

function(halvane_area area)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(srcs)
    add_library(halvane_${area} STATIC ${srcs})
    target_include_directories(halvane_${area} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(halvane_${area} PUBLIC ${A_LIBS} Threads::Threads)
    halvane_warnings(halvane_${area})
    halvane_unity(halvane_${area})
  else()
    add_library(halvane_${area} INTERFACE)
    target_include_directories(halvane_${area} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(halvane_${area} INTERFACE ${A_LIBS} Threads::Threads)
  endif()
endfunction()

function(halvane_area_tests area)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/fixtures/")
  if(NOT srcs)
    return()
  endif()
  add_executable(halvane_${area}_tests ${srcs})
  target_include_directories(halvane_${area}_tests PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(halvane_${area}_tests PRIVATE ${A_LIBS} GTest::gmock GTest::gtest_main)
  halvane_warnings(halvane_${area}_tests)
  halvane_unity(halvane_${area}_tests)
  halvane_test_flags(halvane_${area}_tests)
  halvane_test_pch(halvane_${area}_tests)
  gtest_discover_tests(halvane_${area}_tests
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${area} TIMEOUT 300)
endfunction()

function(halvane_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(bench_${name} ${A_SOURCES})
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(bench_${name} PRIVATE ${A_LIBS} benchmark::benchmark_main)
  halvane_warnings(bench_${name})
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench/bin)
endfunction()

# A fuzz target defines LLVMFuzzerTestOneInput. With clang and HALVANE_FUZZ it becomes a libFuzzer
# program; otherwise it is linked with a replay driver, and ctest runs its seed corpus in every run.
function(halvane_fuzz name source)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  set(corpus ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
  if(HALVANE_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(fuzz_${name} ${source})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(fuzz_${name} ${source} ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
  endif()
  target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(fuzz_${name} PRIVATE ${A_LIBS})
  halvane_warnings(fuzz_${name})
  if(HALVANE_TESTS)
    add_test(NAME fuzz_replay.${name} COMMAND fuzz_${name} ${corpus})
    set_tests_properties(fuzz_replay.${name} PROPERTIES LABELS fuzz TIMEOUT 300)
  endif()
endfunction()

# Adds every direct subfolder of the current folder that has its own CMakeLists.txt.
function(halvane_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
