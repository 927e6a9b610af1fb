# libFuzzer target of the table control's description lines (clang only).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(STATUS "Table description fuzzer needs clang: skipped")
  return()
endif()
tv_add_fuzzer(fuzz_table_desc
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_table_desc.cpp
  LIBS tv_maps_runtime)
