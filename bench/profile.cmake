# Loading a mouse's section of a profile document with all its readers, and saving it back.
kavulo_bench(profile_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/profile_bench.cpp DEPS kavulo_device)
