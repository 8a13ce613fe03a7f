# field-console-agent with many controllers: agent CPU per poll against field-console-cli's, resident
# memory per controller, and /metrics response time, against m852-sim processes at true pace.
# Run: <build>/bin/bench_agent [--controllers 64] [--runs 3] [--seconds 10]
if(TARGET m852-sim AND TARGET field-console-agent)
  add_executable(bench_agent ${CMAKE_CURRENT_LIST_DIR}/agent/bench_agent.cpp)
  target_link_libraries(bench_agent PRIVATE fc_sim Qt6::Network)
  add_dependencies(bench_agent m852-sim field-console-agent field-console-cli)
  target_compile_definitions(bench_agent PRIVATE
    M852_SIM_PROGRAM="$<TARGET_FILE:m852-sim>"
    FIELD_CONSOLE_AGENT="$<TARGET_FILE:field-console-agent>"
    FIELD_CONSOLE_CLI="$<TARGET_FILE:field-console-cli>")
endif()
