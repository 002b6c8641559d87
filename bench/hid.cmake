# The command channel on the emulated bus: exchanges per second, a keyboard's attach read, one
# light frame.
kavulo_bench(hid_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/hid_bench.cpp DEPS kavulo_device kavulo_sim)
