# Map block files: a save and a load in a project of 20 000 variables.
find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
tv_add_bench(bench_designer_blocks SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_designer_blocks.cpp
  LIBS tv_designer tv_app_core Qt6::Test)
target_include_directories(bench_designer_blocks PRIVATE ${CMAKE_SOURCE_DIR}/tests)
