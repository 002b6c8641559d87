# The function editor: built and shown on a key from the shipped skin, and a confirmed assignment
# from "Okbtn" until the emulated keyboard's key table holds it; the lighting tab opened, and a colour
# chosen there from "Okbtn" until the keyboard's profile block holds it.
kavulo_bench(editor_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_bench.cpp
             DEPS kavulo_editor kavulo_pages kavulo_sim platform_ui_testing)
target_compile_definitions(editor_bench PRIVATE KAVULO_BENCH_BIN_DIR="${KAVULO_BIN_DIR}/")
add_dependencies(editor_bench kavulo_data)
