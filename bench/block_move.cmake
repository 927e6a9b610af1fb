# Block move and copy on a 20 000-variable project with 20 000 controls.
tv_add_bench(bench_block_move SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_block_move.cpp LIBS tv_settings_runtime tv_designer_actions)
