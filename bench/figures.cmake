# Screen figures: push rounds, full repaints and animation, offscreen.
tv_add_bench(bench_figures SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_figures.cpp LIBS tv_controls)
