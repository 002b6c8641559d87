# The game modes: a card selected in the running window on the emulated bus, and the store's
# read-modify-write.
kavulo_bench(gamemode_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gamemode_bench.cpp
  DEPS kavulo_gamemode kavulo_sim platform_ui_testing)
target_compile_definitions(gamemode_bench PRIVATE KAVULO_BENCH_BIN_DIR="${KAVULO_BIN_DIR}/")
add_dependencies(gamemode_bench kavulo_data kavulo_skin_pictures outside_libraries foreground_window)
