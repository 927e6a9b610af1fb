# The start's check of the saved-data file on a large file.
tv_add_bench(bench_db_check SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_db_check.cpp LIBS tv_database)
