# libFuzzer target of the variable import's readers (clang only): the
# workbook reader (.xlsx, .xls) and the HVAC description parser.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(STATUS "Workbook fuzzer needs clang: skipped")
  return()
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(FUZZ_LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(FUZZ_FREEXL REQUIRED IMPORTED_TARGET freexl)
set(_tv_root ${CMAKE_CURRENT_LIST_DIR}/..)
add_executable(fuzz_workbook ${CMAKE_CURRENT_LIST_DIR}/fuzz_workbook.cpp
  ${_tv_root}/app/core/export/WorkbookReader.cpp ${_tv_root}/settings/runtime/HvacParse.cpp
  ${_tv_root}/database/tables/Rename.cpp ${_tv_root}/common/Win1250.cpp)
set_target_properties(fuzz_workbook PROPERTIES AUTOMOC OFF CXX_STANDARD 20)
target_include_directories(fuzz_workbook PRIVATE ${_tv_root})
target_link_libraries(fuzz_workbook PRIVATE Qt6::Core PkgConfig::FUZZ_LIBZIP PkgConfig::FUZZ_FREEXL)
target_compile_options(fuzz_workbook PRIVATE -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(fuzz_workbook PRIVATE -fsanitize=fuzzer,address,undefined)
set_property(GLOBAL APPEND PROPERTY TV_FUZZERS fuzz_workbook)
