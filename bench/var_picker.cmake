find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
# Variable picker: 20 000 variables filtered per keystroke, offscreen.
tv_add_bench(bench_var_picker SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_var_picker.cpp LIBS tv_settings Qt6::Test)
target_include_directories(bench_var_picker PRIVATE ${CMAKE_SOURCE_DIR}/tests)
