# libFuzzer target of the polygon point text parser (clang only).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(STATUS "Polygon point fuzzer needs clang: skipped")
  return()
endif()
set(_tv_root ${CMAKE_CURRENT_LIST_DIR}/..)
add_executable(fuzz_poly_points ${CMAKE_CURRENT_LIST_DIR}/fuzz_poly_points.cpp
  ${_tv_root}/maps/runtime/PolyPoints.cpp)
set_target_properties(fuzz_poly_points PROPERTIES AUTOMOC OFF CXX_STANDARD 20)
target_include_directories(fuzz_poly_points PRIVATE ${_tv_root})
target_link_libraries(fuzz_poly_points PRIVATE Qt6::Core)
target_compile_options(fuzz_poly_points PRIVATE -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(fuzz_poly_points PRIVATE -fsanitize=fuzzer,address,undefined)
set_property(GLOBAL APPEND PROPERTY TV_FUZZERS fuzz_poly_points)
