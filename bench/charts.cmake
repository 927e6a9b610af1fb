# Chart page: build to a drawn chart, live refresh, window query on big tables.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
find_package(Qt6 6.4 REQUIRED COMPONENTS PrintSupport)
find_package(QCustomPlotQt6 REQUIRED)
tv_add_bench(bench_charts SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_charts.cpp
  LIBS tv_charts_ui PkgConfig::SQLITE3 QCustomPlotQt6::QCustomPlotQt6)
target_include_directories(bench_charts PRIVATE ${CMAKE_SOURCE_DIR}/tests)
# One short run in the test suite: the program must end cleanly after its
# figures (the chart window goes before the application object).
if(TARVOLIN_TESTS)
  add_test(NAME bench_charts_runs_clean COMMAND bench_charts --benchmark_filter=BM_SqliteRawRead/days:7)
  set_tests_properties(bench_charts_runs_clean PROPERTIES TIMEOUT 300 LABELS bench
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
