# Notification benchmarks; included from bench/CMakeLists.txt.
tv_add_bench(bench_notify
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_notify.cpp
  LIBS tv_app_notify)
