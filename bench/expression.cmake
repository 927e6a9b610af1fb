# Expression engine benchmark against muParser (used only here); included
# from bench/CMakeLists.txt.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MUPARSER REQUIRED IMPORTED_TARGET muparser)
tv_add_bench(bench_expression
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_expression.cpp
  LIBS tv_expression PkgConfig::MUPARSER)
