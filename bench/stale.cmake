# Stale time: with every display window open (offscreen) against m852-sim at true pace and default
# settings, the time from freezing the simulator (SIGSTOP) until every window shows its values as
# stale and the link as silent, and from thawing it (SIGCONT) until every window is live again.
# Run: <build>/bin/bench_stale [--runs N] [--fixed] [--latency MS]
if(TARGET m852-sim)
  add_executable(bench_stale ${CMAKE_CURRENT_LIST_DIR}/stale/bench_stale.cpp)
  target_include_directories(bench_stale PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(bench_stale PRIVATE fc_ui fc_sim)
  add_dependencies(bench_stale m852-sim)
  target_compile_definitions(bench_stale PRIVATE M852_SIM_PROGRAM="$<TARGET_FILE:m852-sim>")
endif()
