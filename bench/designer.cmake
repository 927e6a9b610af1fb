# The map designer: selecting, dragging, undoing and pasting 500 controls.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
tv_add_bench(bench_designer SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_designer.cpp
  LIBS tv_designer tv_app_core Qt6::Test PkgConfig::SQLITE3)
target_include_directories(bench_designer PRIVATE ${CMAKE_SOURCE_DIR}/tests)
# The variable cross-reference's window over 2 000 controls.
tv_add_bench(bench_cross_reference SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_cross_reference.cpp
  LIBS tv_designer tv_app_core Qt6::Test PkgConfig::SQLITE3)
target_include_directories(bench_cross_reference PRIVATE ${CMAKE_SOURCE_DIR}/tests)
