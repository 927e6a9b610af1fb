# Mail sender throughput against the curl tool; included from bench/CMakeLists.txt.
tv_add_bench(bench_mailsender
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_mailsender.cpp
  LIBS tv_mailsender GTest::gtest)
target_include_directories(bench_mailsender PRIVATE ${CMAKE_SOURCE_DIR}/tests/mailsender)
target_compile_definitions(bench_mailsender PRIVATE KORVENDEL_EXE="$<TARGET_FILE:korvendel>"
  SMTP_PEER="${CMAKE_SOURCE_DIR}/tests/mailsender/smtp_peer.py")
add_dependencies(bench_mailsender korvendel)
