# Weather feed parsing benchmark against QDomDocument (Qt Xml, used only
# here); included from bench/CMakeLists.txt.
find_package(Qt6 6.4 REQUIRED COMPONENTS Xml)
tv_add_bench(bench_weather
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_weather.cpp
  LIBS tv_settings_runtime Qt6::Xml)
