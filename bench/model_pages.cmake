# The models' power rows, bar entries and device pages built from the real skin.
kavulo_bench(model_pages_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/model_pages_bench.cpp DEPS kavulo_app)
target_compile_definitions(model_pages_bench PRIVATE KAVULO_BENCH_BIN_DIR="${KAVULO_BIN_DIR}/")
add_dependencies(model_pages_bench kavulo_data)
