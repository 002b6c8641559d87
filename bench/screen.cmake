# The real program on a display with a window manager: start to window, a second start's
# hand-over, click to changed screen.
pkg_check_modules(BENCH_XTST REQUIRED IMPORTED_TARGET x11 xtst xdamage)
kavulo_bench(screen_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/screen_bench.cpp
  DEPS kavulo_app kavulo_sim platform_ui_testing PkgConfig::BENCH_XTST)
target_compile_definitions(screen_bench PRIVATE KAVULO_BENCH_BIN_DIR="${KAVULO_BIN_DIR}/")
add_dependencies(screen_bench Kavulo Zentoria kavulo_data kavulo_skin_pictures)
