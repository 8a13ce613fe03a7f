# Trends: resident memory with a full 24 h span at 10 samples/s (against the program without the
# window), redraw of that span decimated to the plot's pixel columns, and CPU per sample.
# Run: <build>/bin/bench_trends [--runs N] [--redraws N] [--ticks N]
add_executable(bench_trends ${CMAKE_CURRENT_LIST_DIR}/trends/bench_trends.cpp)
target_include_directories(bench_trends PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(bench_trends PRIVATE fc_ui)
