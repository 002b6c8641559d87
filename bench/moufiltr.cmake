kavulo_bench(moufiltr_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/moufiltr_bench.cpp DEPS moufiltr_standin)
