# The designer's property dialogs: double click to shown and painted.
find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
tv_add_bench(bench_designer_dialogs SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_designer_dialogs.cpp
  LIBS tv_app_ui Qt6::Test)
target_include_directories(bench_designer_dialogs PRIVATE ${CMAKE_SOURCE_DIR}/tests)
