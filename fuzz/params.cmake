# libFuzzer target of the parameter curve editor's ".params" reader (clang
# only): whole tables or refusals.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(STATUS "Params fuzzer needs clang: skipped")
  return()
endif()
tv_add_fuzzer(fuzz_params SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_params.cpp LIBS tv_charts_runtime)
