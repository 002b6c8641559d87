# One lighting step and frame per device kind and effect, and a light thread's CPU share.
kavulo_bench(lighting_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/lighting_bench.cpp DEPS kavulo_device kavulo_sim)
