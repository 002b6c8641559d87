# A remapped button's way to the injection library, and one light step of the mouse.
kavulo_bench(mouse_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/mouse_bench.cpp DEPS kavulo_device moufiltr_standin)
target_compile_definitions(mouse_bench PRIVATE KAVULO_BENCH_BIN_DIR="${KAVULO_BIN_DIR}")
add_dependencies(mouse_bench outside_libraries)
