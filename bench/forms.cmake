# The user form window on 10 000 records: the filtered record query into the
# grid's model beside raw SQLite, and the window's first paint.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
tv_add_bench(bench_forms SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_forms.cpp
  LIBS tv_charts_formsui PkgConfig::SQLITE3)
