# One scan pass: the value update (decoding and computed variables) and the alarm conditions.
tv_add_bench(bench_cycle SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_cycle.cpp LIBS tv_app_cycle tv_app_alarms)
