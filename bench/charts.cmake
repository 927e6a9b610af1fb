# Chart page: build to a drawn chart, live refresh, window query on big tables.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
tv_add_bench(bench_charts SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_charts.cpp
  LIBS tv_charts_ui PkgConfig::SQLITE3)
target_include_directories(bench_charts PRIVATE ${CMAKE_SOURCE_DIR}/tests)
