pkg_check_modules(BENCH_XTST REQUIRED IMPORTED_TARGET x11 xtst)
kavulo_bench(x11_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/x11_bench.cpp DEPS platform_ui_testing PkgConfig::BENCH_XTST)
