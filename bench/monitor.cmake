# The data monitor's file (CSV and xlsx) beside the bare sqlite3 read.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
tv_add_bench(bench_monitor SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_monitor.cpp
  LIBS tv_charts_reports PkgConfig::SQLITE3)
target_include_directories(bench_monitor PRIVATE ${CMAKE_SOURCE_DIR}/tests)
