# The main window's settings pages on an emulated keyboard and mouse: filling them from a profile,
# and a control's change until its byte is in the device.
kavulo_bench(settings_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/settings_bench.cpp
  DEPS kavulo_pages kavulo_app kavulo_sim platform_outside)
target_compile_definitions(settings_bench PRIVATE KAVULO_BENCH_BIN_DIR="${KAVULO_BIN_DIR}/")
add_dependencies(settings_bench kavulo_data)
