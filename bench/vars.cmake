# The variable model: loading the variable list from ValuesSets rows.
tv_add_bench(bench_vars SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_vars.cpp LIBS tv_database)
