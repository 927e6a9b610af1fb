# Table rules and name services on a 20 000-variable project.
tv_add_bench(bench_table_rules SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_table_rules.cpp LIBS tv_app_core)
