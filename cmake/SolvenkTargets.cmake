# One way to declare every folder library and its tests, so that warnings,
# the code page of narrow literals and the sanitizers are the same everywhere.
#
#   solvenk_library(<target> [SUBDIRS <dir>...] [EXCLUDE <file>...]
#                   [PUBLIC_DEPS <dep>...] [PRIVATE_DEPS <dep>...])
#     Builds every *.cpp of the current folder and of the listed sub-folders
#     (a folder split by concern) into the static library <target>. Include
#     paths are rooted at the repository, so headers are included as
#     "core/log.h".
#
#   solvenk_fuzz_target(<name> SOURCE <file> [DEPS <dep>...])
#     <file> defines LLVMFuzzerTestOneInput. With SOLVENK_FUZZ (a clang build,
#     `make fuzz`) it builds the libFuzzer binary <name>. In the test builds
#     the entry joins solvenk_fuzz_replay, one binary for every target (a
#     binary each would link the whole system fifty times), and CTest runs
#     `solvenk_fuzz_replay <name> tests/fuzz/corpus/<name>/` of the current
#     folder as <name>_corpus, so CI replays the kept corpus, each target in
#     a process of its own. solvenk_fuzz_replay_binary(), called once after
#     every folder, builds that binary.
#
#   solvenk_tests(<library> [SUBDIRS <dir>...] [DEPS <dep>...]
#                 [ENVIRONMENT <VAR=value>...] [COST <seconds>]
#                 [SHARED_SUITES <suite>... [SHARED_SHARDS <count>]]
#                 [SHARDS <count> [SHARD_COST <seconds>]])
#     Builds tests/*_test.cpp of the current folder, and tests/<dir>/*_test.cpp
#     of each listed sub-folder, into <library>_tests, one
#     GoogleTest executable registered with CTest. Each test runs with a fresh
#     SOLVENK_HOME, and with the given environment. Every test object is built
#     over one precompiled header (GoogleTest and common standard headers).
#     Unit tests run in SHARDS processes (2 unless given), <library>_tests_<i>
#     in CTest, each running its share of the binary's tests one after the
#     other: a sanitized binary of several hundred megabytes takes seconds of
#     CPU to start, far more than most of its tests take to run, and a test
#     binary passes whole anyway. A binary given a COST instead (the program
#     tests, each of which runs the game for a minute) has every test in a
#     process of its own, registered by name. COST and SHARD_COST are about
#     how long one test or one shard runs: a parallel ctest starts the
#     costliest first, so that a long one does not start last and hold up the
#     end of the run. ctest learns the real times after one run, but a clean
#     clone (CI) has none, and without a cost every test counts the same.
#     The tests of a SHARED_SUITES suite of such a binary share what they set
#     up (one started program): they run in SHARED_SHARDS processes (2 unless
#     given), <suite>_<i> in CTest, each running its share of the suite's
#     tests one after the other and naming each in its output.

function(solvenk_apply_options target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra>)
  # Our own code only: third-party headers come in as system headers, whose
  # warnings the compiler does not report.
  if(SOLVENK_WERROR)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
    # GCC 12, once it inlines the standard library's string, vector and
    # variant code at -O2, reports out-of-bounds and overlapping copies and
    # uninitialised reads inside it that cannot happen (newer GCC no longer
    # does). In the optimised build these stay warnings; the Debug build,
    # where they do not arise, still treats them as errors.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      set(false_positives -Wno-error=array-bounds -Wno-error=stringop-overflow
          -Wno-error=stringop-overread -Wno-error=maybe-uninitialized -Wno-error=restrict)
      target_compile_options(${target} PRIVATE
        "$<$<AND:$<COMPILE_LANGUAGE:CXX>,$<NOT:$<CONFIG:Debug>>>:${false_positives}>")
    endif()
  endif()
  # Narrow literals are code page 932 bytes. Clang cannot do this; it only
  # builds the fuzz targets, whose inputs do not depend on literal texts.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fexec-charset=CP932>)
    target_include_directories(${target} SYSTEM BEFORE PRIVATE ${PROJECT_SOURCE_DIR}/cmake/include)
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# Options of test objects, on top of solvenk_apply_options. Test objects are
# most of a cold build, and every one of them must be compiled with exactly
# these options to share the precompiled test header that solvenk_testing
# builds (tests/support).
function(solvenk_apply_test_options target)
  solvenk_apply_options(${target})
  if(SOLVENK_HAS_NO_PIE)
    target_link_options(${target} PRIVATE -no-pie)
  endif()
  # Line tables are all a failing test's stack trace needs, and cost a fifth
  # less to compile than full debug information. -Og halves the code
  # generation of the test bodies under the sanitizers and keeps the flow
  # analysis behind -Wmaybe-uninitialized; the libraries under test keep -O1.
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-Og -g1>)
  # SDL's compile flags define _REENTRANT, and a precompiled header is refused
  # where that differs. GNU libc treats it as an older POSIX level than the
  # one g++ selects already, so defining it everywhere changes nothing else.
  target_compile_definitions(${target} PRIVATE _REENTRANT)
  # ccache caches objects built over a precompiled header only when the header
  # is named by -include (as CMake does), its preprocessor output names the
  # .gch (-fpch-preprocess), whose contents it then hashes, and it is told not
  # to look for macros and time macros inside the .gch: GCC itself refuses a
  # .gch built with other macros (-Winvalid-pch, an error here). Its inode
  # cache hashes the 100 MB .gch once instead of once per test object.
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
  if(CCACHE_PROGRAM)
    set_target_properties(
      ${target}
      PROPERTIES
        CXX_COMPILER_LAUNCHER
        "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros;CCACHE_INODECACHE=true;${CCACHE_PROGRAM}"
    )
  endif()
endfunction()

# The files matching <pattern> in <base> (the current folder, or a folder of
# it such as "tests") and in each of the sub-folders of <base> listed after
# <pattern>, into <out>.
function(solvenk_glob_folders out base pattern)
  set(base_dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT base STREQUAL ".")
    set(base_dir ${base_dir}/${base})
  endif()
  set(globs ${base_dir}/${pattern})
  foreach(subdir ${ARGN})
    list(APPEND globs ${base_dir}/${subdir}/${pattern})
  endforeach()
  file(GLOB files CONFIGURE_DEPENDS ${globs})
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(solvenk_library target)
  cmake_parse_arguments(ARG "" "" "SUBDIRS;EXCLUDE;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  solvenk_glob_folders(sources . *.cpp ${ARG_SUBDIRS})
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${target} STATIC ${sources})
  solvenk_apply_options(${target})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})

  if(SOLVENK_HEADER_CHECK)
    solvenk_glob_folders(headers . *.h ${ARG_SUBDIRS})
    set(checks)
    foreach(header ${headers})
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${header})
      string(MAKE_C_IDENTIFIER ${rel} id)
      set(check ${CMAKE_BINARY_DIR}/header_check/${id}.cpp)
      file(CONFIGURE OUTPUT ${check} CONTENT "#include \"${rel}\"\n")
      list(APPEND checks ${check})
    endforeach()
    if(checks)
      add_library(${target}_header_check OBJECT ${checks})
      solvenk_apply_options(${target}_header_check)
      target_link_libraries(${target}_header_check PRIVATE ${target} ${ARG_PRIVATE_DEPS})
    endif()
  endif()
endfunction()

function(solvenk_tests library)
  if(NOT SOLVENK_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "COST;SHARDS;SHARD_COST;SHARED_SHARDS"
                        "SUBDIRS;DEPS;ENVIRONMENT;SHARED_SUITES" ${ARGN})
  solvenk_glob_folders(sources tests *_test.cpp ${ARG_SUBDIRS})
  if(NOT sources)
    return()
  endif()
  set(target ${library}_tests)
  add_executable(${target} ${sources})
  solvenk_apply_test_options(${target})
  target_precompile_headers(${target} REUSE_FROM solvenk_testing)
  target_link_libraries(${target} PRIVATE ${library} ${ARG_DEPS} solvenk_testing GTest::gtest
                        GTest::gmock)
  if(ARG_COST)
    set(properties COST ${ARG_COST})
    if(ARG_ENVIRONMENT)
      list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    set(discovery_filter "")
    if(ARG_SHARED_SUITES)
      list(JOIN ARG_SHARED_SUITES ".*:" shared)
      set(discovery_filter TEST_FILTER "-${shared}.*")
    endif()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 ${discovery_filter}
                         PROPERTIES ${properties})
    if(NOT ARG_SHARED_SHARDS)
      set(ARG_SHARED_SHARDS 2)
    endif()
    math(EXPR last_shard "${ARG_SHARED_SHARDS} - 1")
    foreach(suite IN LISTS ARG_SHARED_SUITES)
      foreach(shard RANGE ${last_shard})
        set(name ${suite}_${shard})
        add_test(NAME ${name} COMMAND ${target} --gtest_filter=${suite}.*)
        set(environment GTEST_TOTAL_SHARDS=${ARG_SHARED_SHARDS} GTEST_SHARD_INDEX=${shard}
                        ${ARG_ENVIRONMENT})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" COST ${ARG_COST})
      endforeach()
    endforeach()
    return()
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 2)
  endif()
  math(EXPR last_shard "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last_shard})
    set(name ${target}_${shard})
    add_test(NAME ${name} COMMAND ${target})
    # Brief output: a failing shard prints its failures, not every test.
    set(environment GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${shard} GTEST_BRIEF=1
                    ${ARG_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
    if(ARG_SHARD_COST)
      set_tests_properties(${name} PROPERTIES COST ${ARG_SHARD_COST})
    endif()
  endforeach()
endfunction()

function(solvenk_fuzz_target name)
  cmake_parse_arguments(ARG "" "SOURCE" "DEPS" ${ARGN})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/corpus/${name})
  if(SOLVENK_FUZZ)
    add_executable(${name} ${ARG_SOURCE})
    solvenk_apply_options(${name})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  elseif(SOLVENK_TESTS)
    # Each entry keeps its own name inside the shared binary.
    add_library(${name}_entry OBJECT ${ARG_SOURCE})
    solvenk_apply_options(${name}_entry)
    target_compile_definitions(${name}_entry PRIVATE LLVMFuzzerTestOneInput=${name}_one_input)
    target_link_libraries(${name}_entry PRIVATE ${ARG_DEPS})
    set_property(GLOBAL APPEND PROPERTY SOLVENK_FUZZ_ENTRIES ${name})
    set_property(GLOBAL APPEND PROPERTY SOLVENK_FUZZ_DEPS ${ARG_DEPS})
    add_test(NAME ${name}_corpus COMMAND solvenk_fuzz_replay ${name} ${corpus})
  endif()
endfunction()

function(solvenk_fuzz_replay_binary)
  get_property(entries GLOBAL PROPERTY SOLVENK_FUZZ_ENTRIES)
  get_property(deps GLOBAL PROPERTY SOLVENK_FUZZ_DEPS)
  if(NOT entries)
    return()
  endif()
  list(REMOVE_DUPLICATES deps)
  set(declarations "")
  set(rows "")
  set(objects "")
  foreach(entry IN LISTS entries)
    string(APPEND declarations
           "extern \"C\" int ${entry}_one_input(const std::uint8_t* data, std::size_t size);\n")
    string(APPEND rows "    {\"${entry}\", ${entry}_one_input},\n")
    list(APPEND objects $<TARGET_OBJECTS:${entry}_entry>)
  endforeach()
  set(table ${PROJECT_BINARY_DIR}/fuzz_replay_entries.cpp)
  file(CONFIGURE OUTPUT ${table} CONTENT "// Made by CMake: the fuzz entries the replay binary knows.
#include <cstddef>
#include <cstdint>

#include \"tests/support/fuzz_replay_entries.h\"

${declarations}
const fuzz_replay_entry_t kFuzzReplayEntries[] = {
${rows}};
const std::size_t kFuzzReplayEntryCount = sizeof kFuzzReplayEntries / sizeof kFuzzReplayEntries[0];
")
  add_executable(solvenk_fuzz_replay ${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay_main.cpp ${table}
                                     ${objects})
  solvenk_apply_options(solvenk_fuzz_replay)
  if(SOLVENK_HAS_NO_PIE)
    target_link_options(solvenk_fuzz_replay PRIVATE -no-pie)
  endif()
  target_link_libraries(solvenk_fuzz_replay PRIVATE ${deps})
endfunction()
