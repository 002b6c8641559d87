# One step of every keyboard light effect on the 126-key model, the per-LED effects and a whole
# frame on the emulated keyboard.
kavulo_bench(keyboard_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/keyboard_bench.cpp DEPS kavulo_device kavulo_sim)
