# Device detection: the CPU of one pass with six devices present, and the time from a device
# plugged to its device started and its configuration read.
kavulo_bench(detect_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/detect_bench.cpp DEPS kavulo_app kavulo_sim kavulo_device)
