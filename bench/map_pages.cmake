# Map pages: page build and value push, offscreen.
tv_add_bench(bench_map_pages SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_map_pages.cpp LIBS tv_maps)
