# The fuzz build (-DKELVASH_FUZZ=ON, with clang, in a build folder of its own): the whole
# program instrumented for libFuzzer's coverage under AddressSanitizer and UBSan, one fuzzer
# per tests/fuzz/*.cpp, and a short bounded run of each as a test (label "fuzz").
# scripts/fuzz.sh runs them for longer.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KELVASH_FUZZ needs clang: configure with -DCMAKE_C_COMPILER=clang "
                      "-DCMAKE_CXX_COMPILER=clang++ in a build folder of its own")
endif()

set(KELVASH_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)
# Every layer links the base library, so its usage requirements instrument them all.
target_compile_options(kelvash_base PUBLIC ${KELVASH_FUZZ_FLAGS})
target_link_options(kelvash_base PUBLIC -fsanitize=address,undefined)

set(KELVASH_FUZZ_SECONDS 20 CACHE STRING "How long the test suite runs each fuzzer")
file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*.cpp)
set(FUZZERS)
foreach(source ${FUZZ_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  add_executable(fuzz_${name} ${source} src/host/host_options.cpp src/host/host_text.cpp)
  target_link_libraries(fuzz_${name} PRIVATE kelvash_shell kelvash_programs)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_compile_definitions(fuzz_${name} PRIVATE KELVASH_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(fuzz_${name} kelvash_resources)
  list(APPEND FUZZERS fuzz_${name})
  add_test(NAME fuzz.${name}
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/fuzz.sh --build ${CMAKE_BINARY_DIR}
            --seconds ${KELVASH_FUZZ_SECONDS} --jobs 1 ${name})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz)
endforeach()
add_custom_target(fuzzers DEPENDS ${FUZZERS})
