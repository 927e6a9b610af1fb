# Recipe write-back benchmark; included from bench/CMakeLists.txt.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MODBUS REQUIRED IMPORTED_TARGET libmodbus)
find_package(Threads REQUIRED)
tv_add_bench(bench_recipe
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_recipe.cpp
  LIBS tv_app_core PkgConfig::MODBUS Threads::Threads)
