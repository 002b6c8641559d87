kavulo_bench(os_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/os_bench.cpp DEPS platform_os)
