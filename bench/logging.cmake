# Data logging and the alarm pass, beside SQLite's raw insert rate.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
tv_add_bench(bench_logging SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_logging.cpp
  LIBS tv_app_logging tv_app_alarms PkgConfig::SQLITE3)
