# Dataset layer benchmarks (included from bench/CMakeLists.txt).
tv_add_bench(bench_dataset SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_dataset.cpp LIBS tv_database)
