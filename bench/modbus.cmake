# Modbus client benchmark; included from bench/CMakeLists.txt.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MODBUS REQUIRED IMPORTED_TARGET libmodbus)
find_package(Threads REQUIRED)
tv_add_bench(bench_modbus
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_modbus.cpp
  LIBS tv_plc PkgConfig::MODBUS Threads::Threads)
# FINS/TCP and PCOM/TCP clients beside the Modbus TCP client.
tv_add_bench(bench_fins_pcom
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_fins_pcom.cpp
  LIBS tv_plc PkgConfig::MODBUS Threads::Threads)
