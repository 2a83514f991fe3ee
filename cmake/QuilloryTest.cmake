# quillory_add_test(<name> LABEL <unit|db|ui|e2e> SOURCES ... [LIBS ...] [TIMEOUT s])
# Every test runs under the offscreen platform with a home of its own, so no
# test reads or writes the user's real settings, and tests may run in parallel.
function(quillory_add_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  add_dependencies(${name} quillory_languages)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  quillory_test_environment(${name} ${T_LABEL} ${T_TIMEOUT})
endfunction()

# quillory_add_command_test(<name> LABEL <label> COMMAND <target> [args...] [TIMEOUT s])
# A test that runs a program built for other uses (a benchmark's short run),
# in the same surroundings as the tests above.
function(quillory_add_command_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "COMMAND" ${ARGN})
  add_test(NAME ${name} COMMAND ${T_COMMAND})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  quillory_test_environment(${name} ${T_LABEL} ${T_TIMEOUT})
endfunction()

# Offscreen platform, a home of the test's own, its label and time-out. The
# session bus address leads nowhere, so no test meets the desktop's secret
# store (a test that wants one starts its own bus).
function(quillory_test_environment name label timeout)
  set(test_home ${CMAKE_BINARY_DIR}/test-homes/${name})
  file(MAKE_DIRECTORY ${test_home}/run)
  file(CHMOD ${test_home}/run DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set_tests_properties(${name} PROPERTIES
    LABELS ${label}
    TIMEOUT ${timeout}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${test_home};XDG_CONFIG_HOME=${test_home}/.config;XDG_DATA_HOME=${test_home}/.local/share;XDG_RUNTIME_DIR=${test_home}/run;DBUS_SESSION_BUS_ADDRESS=unix:path=${test_home}/run/no-bus")
endfunction()
