# The variable import (workbook to commit) and the same-address search on
# 20 000-variable projects.
tv_add_bench(bench_var_import SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_var_import.cpp LIBS tv_app_core)
tv_add_bench(bench_same_address SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_same_address.cpp LIBS tv_app_core)
