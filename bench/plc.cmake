# PLC runtime benchmark; included from bench/CMakeLists.txt.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MODBUS REQUIRED IMPORTED_TARGET libmodbus)
find_package(Threads REQUIRED)
tv_add_bench(bench_plc
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_plc.cpp
  LIBS tv_plc PkgConfig::MODBUS Threads::Threads)
