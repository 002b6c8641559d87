# The main window's software lighting: a keyboard iteration, allocations, and the light threads of
# the running window on the emulated bus (CPU share, cadence, stop).
kavulo_bench(soft_lighting_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/soft_lighting_bench.cpp
  DEPS kavulo_pages_lighting kavulo_app kavulo_sim)
target_compile_definitions(soft_lighting_bench PRIVATE KAVULO_BENCH_BIN_DIR="${KAVULO_BIN_DIR}/")
add_dependencies(soft_lighting_bench kavulo_data outside_libraries)
