# Map charts: a page of 20 charts of logged values built, and one live step.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
find_package(Qt6 6.4 REQUIRED COMPONENTS PrintSupport)
find_package(QCustomPlotQt6 REQUIRED)
tv_add_bench(bench_map_charts SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_map_charts.cpp
  LIBS tv_app_ui PkgConfig::SQLITE3 QCustomPlotQt6::QCustomPlotQt6)
target_include_directories(bench_map_charts PRIVATE ${CMAKE_SOURCE_DIR}/tests)
