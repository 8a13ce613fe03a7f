# Network benchmark: CPU per poll of field-console-cli over Modbus TCP on the loopback against
# Debian's mbpoll (-m tcp), on the same m852-sim --tcp --mbap, the same block, the same poll interval.
# Run: <build>/bin/bench_nettcp [--runs N] [--interval MS] [--mbpoll PATH]
if(TARGET m852-sim)
  add_executable(bench_nettcp ${CMAKE_CURRENT_LIST_DIR}/nettcp/bench_nettcp.cpp)
  target_link_libraries(bench_nettcp PRIVATE fc_sim)
  add_dependencies(bench_nettcp m852-sim field-console-cli)
  target_compile_definitions(bench_nettcp PRIVATE M852_SIM_PROGRAM="$<TARGET_FILE:m852-sim>"
    FIELD_CONSOLE_CLI="$<TARGET_FILE:field-console-cli>")
endif()
