# Start of a large project to its first scan pass (libmodbus server on loopback).
find_package(PkgConfig REQUIRED)
pkg_check_modules(MODBUS REQUIRED IMPORTED_TARGET libmodbus)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
find_package(Threads REQUIRED)
tv_add_bench(bench_startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_startup.cpp
  LIBS tv_app_core PkgConfig::MODBUS PkgConfig::SQLITE3 Threads::Threads)
