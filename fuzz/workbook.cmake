# libFuzzer target of the variable import's readers (clang only): the
# workbook reader (.xlsx, .xls) and the HVAC description parser.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(STATUS "Workbook fuzzer needs clang: skipped")
  return()
endif()
tv_add_fuzzer(fuzz_workbook SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_workbook.cpp LIBS tv_app_core)
