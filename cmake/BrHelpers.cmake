# Shared compile settings and the small helpers every folder uses.

# Executables are built as position-independent code too (-fPIC everywhere, never -fPIE), so
# that they reach a library's exported data through the GOT and never make a
# copy relocation of it: two AI library instances must keep their own data.
add_compile_options(-Wall -Wextra -Wno-unused-parameter -fno-strict-aliasing
                    -ffp-contract=off -fvisibility=hidden -fPIC)
# GCC 12 reports a false -Wrestrict on "literal" + std::string at -O2.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()
if(BR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz build: every library carries libFuzzer's coverage hooks; the fuzz
# targets themselves link libFuzzer (fuzz/CMakeLists.txt).
if(BR_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# br_add_gtest(name SOURCES a.cpp ... LIBS x y ...)
# A GoogleTest program in the bin folder, registered with CTest. Tests run in
# the bin folder so that they find libraries and programs beside themselves.
function(br_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${BR_BIN_DIR})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0:handle_segv=0:allow_user_segv_handler=1")
endfunction()

# br_add_bench(name SOURCES ... LIBS ...): an optimised Google Benchmark program.
function(br_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
