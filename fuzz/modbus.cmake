# libFuzzer targets of the Modbus, FINS and PCOM reply decoders. The
# decoders are plain C++ (no Qt), so the targets compile them directly with
# the sanitizers.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(STATUS "Modbus fuzzers need clang: skipped")
  return()
endif()
set(_tv_root ${CMAKE_CURRENT_LIST_DIR}/..)
foreach(t fuzz_modbus_tcp fuzz_modbus_rtu fuzz_fins fuzz_pcom)
  add_executable(${t} ${CMAKE_CURRENT_LIST_DIR}/${t}.cpp
    ${_tv_root}/plc/ModbusUtils.cpp ${_tv_root}/plc/ModbusFrames.cpp
    ${_tv_root}/plc/FinsFrames.cpp ${_tv_root}/plc/PcomFrames.cpp)
  set_target_properties(${t} PROPERTIES AUTOMOC OFF CXX_STANDARD 20)
  target_include_directories(${t} PRIVATE ${_tv_root})
  target_compile_options(${t} PRIVATE -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(${t} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_property(GLOBAL APPEND PROPERTY TV_FUZZERS ${t})
endforeach()
