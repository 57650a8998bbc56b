# Build conventions shared by every folder.
#
#   dornel_folder(NAME [LIBS ...])        the folder's .cpp files (subfolders included) as one object library,
#                                         dn_<NAME>, joined into libdornel_core.so by src/engine
#   dornel_tests(FOLDER [LIBS ...])       this folder's .cpp files as one GoogleTest program, labelled FOLDER
#   dornel_benchmarks(NAME DIR [LIBS ...]) DIR/*.cpp as one Google Benchmark program, bench_<NAME>

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(DORNEL_ASSETS_DIR ${CMAKE_BINARY_DIR}/assets)
set(DORNEL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

find_package(Threads REQUIRED)

add_compile_options(-Wall -Wextra -Wno-unused-parameter -Werror -ffp-contract=off -fno-fast-math)
if(DORNEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
endif()
if(DORNEL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(DORNEL_FUZZ)
  # Every object carries libFuzzer's coverage counters; only the fuzz targets link its driver.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined -Wno-error)  # g++ is the compiler whose warnings count
  add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
endif()

define_property(GLOBAL PROPERTY DORNEL_FOLDERS BRIEF_DOCS "object libraries of the engine" FULL_DOCS "in build order")

function(dornel_folder name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(dn_${name} OBJECT ${sources})
  target_include_directories(dn_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${DORNEL_GENERATED_DIR}/include)
  target_link_libraries(dn_${name} PUBLIC Threads::Threads ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY DORNEL_FOLDERS dn_${name})
endfunction()

function(dornel_tests folder)
  dornel_tests_in(${folder} ${CMAKE_CURRENT_SOURCE_DIR} ${ARGN})
endfunction()

function(dornel_tests_in folder dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" target test_${folder})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE dornel_core dornel_test_support GTest::gtest GTest::gmock GTest::gtest_main ${ARG_LIBS})
  gtest_discover_tests(${target} PROPERTIES LABELS ${folder} DISCOVERY_TIMEOUT 60
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_MODE PRE_TEST)
endfunction()

function(dornel_benchmarks name dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_executable(bench_${name} ${sources})
  target_link_libraries(bench_${name} PRIVATE dornel_core dornel_test_support benchmark::benchmark ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY DORNEL_BENCHMARKS bench_${name})
endfunction()

#   dornel_csharp(OUTPUT library|exe SOURCES ... [REFERENCES ...])   C# 7 on Mono, into build/bin
find_program(DORNEL_MCS mcs REQUIRED)
function(dornel_csharp output kind)
  cmake_parse_arguments(ARG "" "" "SOURCES;REFERENCES;DEPENDS" ${ARGN})
  set(out ${CMAKE_BINARY_DIR}/bin/${output})
  set(refs)
  set(deps)
  foreach(ref IN LISTS ARG_REFERENCES)
    if(ref MATCHES "^-")
      list(APPEND refs ${ref})
    else()
      list(APPEND refs -r:${CMAKE_BINARY_DIR}/bin/${ref})
      list(APPEND deps ${CMAKE_BINARY_DIR}/bin/${ref})
    endif()
  endforeach()
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${DORNEL_MCS} -nologo -langversion:7 -debug -warnaserror -target:${kind} -out:${out} ${refs} ${ARG_SOURCES}
    DEPENDS ${ARG_SOURCES} ${deps} ${ARG_DEPENDS}
    COMMENT "Compiling ${output}")
  string(REPLACE "." "_" target cs_${output})
  add_custom_target(${target} ALL DEPENDS ${out})
endfunction()
