# The real program at rest on the emulated bus: CPU share, wake-ups and resident memory.
kavulo_bench(steady_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/steady_bench.cpp DEPS platform_ui_testing)
target_compile_definitions(steady_bench PRIVATE KAVULO_BENCH_BIN_DIR="${KAVULO_BIN_DIR}/")
add_dependencies(steady_bench Kavulo Zentoria kavulo_data)
