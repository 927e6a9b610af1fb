# libFuzzer target of the mail sender's text pieces (recipient splitter,
# encoded header words, SMTP step tracker); clang only.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(STATUS "Mail sender fuzzer needs clang: skipped")
  return()
endif()
tv_add_fuzzer(fuzz_mail_text
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_mail_text.cpp
  LIBS tv_mailsender)
