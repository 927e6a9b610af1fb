# libFuzzer target of the rename text function (clang only).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(STATUS "Rename fuzzer needs clang: skipped")
  return()
endif()
set(_tv_root ${CMAKE_CURRENT_LIST_DIR}/..)
add_executable(fuzz_rename ${CMAKE_CURRENT_LIST_DIR}/fuzz_rename.cpp
  ${_tv_root}/database/tables/Rename.cpp ${_tv_root}/common/Win1250.cpp)
set_target_properties(fuzz_rename PROPERTIES AUTOMOC OFF CXX_STANDARD 20)
target_include_directories(fuzz_rename PRIVATE ${_tv_root})
target_link_libraries(fuzz_rename PRIVATE Qt6::Core)
target_compile_options(fuzz_rename PRIVATE -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(fuzz_rename PRIVATE -fsanitize=fuzzer,address,undefined)
set_property(GLOBAL APPEND PROPERTY TV_FUZZERS fuzz_rename)
