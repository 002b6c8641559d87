kavulo_bench(app_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app_bench.cpp DEPS kavulo_app kavulo_sim)
target_compile_definitions(app_bench PRIVATE KAVULO_BENCH_BIN_DIR="${KAVULO_BIN_DIR}/")
add_dependencies(app_bench Kavulo Zentoria kavulo_data)
