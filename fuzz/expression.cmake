# libFuzzer target of the expression compiler and interpreter; included
# from fuzz/CMakeLists.txt (clang only).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(STATUS "Expression fuzzer needs clang: skipped")
  return()
endif()
tv_add_fuzzer(fuzz_expression
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_expression.cpp
  LIBS tv_expression)
tv_add_fuzzer(fuzz_binder
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_binder.cpp
  LIBS tv_expression)
