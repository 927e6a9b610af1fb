# libFuzzer target of the downloads' remote input (clang only): the picture
# library's listing and link rules, the weather feed and code list.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(STATUS "Download fuzzer needs clang: skipped")
  return()
endif()
tv_add_fuzzer(fuzz_download SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_download.cpp LIBS tv_settings_runtime)
