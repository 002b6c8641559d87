# A whole profile apply to an emulated keyboard and mouse: time and exchanges on the bus.
kavulo_bench(profile_apply_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/profile_apply_bench.cpp DEPS kavulo_pages kavulo_sim)
