# The events page on 100 000 saved events, beside raw SQLite and Qt's own
# query model.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
tv_add_bench(bench_event_list SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_event_list.cpp
  LIBS tv_app_ui PkgConfig::SQLITE3)
