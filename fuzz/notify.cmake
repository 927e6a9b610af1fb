# libFuzzer target of the modem reply parser; included from
# fuzz/CMakeLists.txt (clang only). The parser is compiled directly with
# the sanitizers; it needs only Qt Core.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(STATUS "Modem reply fuzzer needs clang: skipped")
  return()
endif()
add_executable(fuzz_modem_reply ${CMAKE_CURRENT_LIST_DIR}/fuzz_modem_reply.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../app/notify/ModemReply.cpp)
set_target_properties(fuzz_modem_reply PROPERTIES AUTOMOC OFF CXX_STANDARD 20)
target_include_directories(fuzz_modem_reply PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(fuzz_modem_reply PRIVATE Qt6::Core)
target_compile_options(fuzz_modem_reply PRIVATE -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(fuzz_modem_reply PRIVATE -fsanitize=fuzzer,address,undefined)
set_property(GLOBAL APPEND PROPERTY TV_FUZZERS fuzz_modem_reply)
