# Writing all ten on-board slots of an emulated keyboard and mouse: exchanges on the bus, and the
# window's share of the time apart from the worker's.
kavulo_bench(onboard_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/onboard_bench.cpp DEPS kavulo_pages kavulo_sim)
