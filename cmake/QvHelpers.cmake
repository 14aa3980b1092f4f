# qv_add_gtest(NAME SOURCES... LIBS... [LABELS...] [ENVIRONMENT_MODIFICATION VAR=op:value]): one
# GoogleTest executable, registered with CTest. LABELS go on each of its tests: "long" marks tests
# of over a minute (they stay in the default run; `ctest -LE long` leaves them out).
# ENVIRONMENT_MODIFICATION changes one variable of its tests' environment.
function(qv_add_gtest name)
  if(NOT QV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "ENVIRONMENT_MODIFICATION" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Every test gets the shared test support (virtual-time host, temporary folder)
  # and its own folder for the link locks.
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qv_platform_testing qv_test_lock_folder GTest::gtest
                                        GTest::gtest_main Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(labels)
  if(ARG_LABELS)
    set(labels LABELS "${ARG_LABELS}")
  endif()
  set(modification)
  if(ARG_ENVIRONMENT_MODIFICATION)
    set(modification ENVIRONMENT_MODIFICATION "${ARG_ENVIRONMENT_MODIFICATION}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 ${labels} ${modification})
endfunction()

# qv_add_benchmark(NAME SOURCES... LIBS ...): a Google Benchmark executable (never run by CTest).
function(qv_add_benchmark name)
  if(NOT QV_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# Whether the tests that drive a program as a person would can run: a virtual X
# server, a session bus and the accessibility bus with its Python binding (the
# setup script installs them). Checked once; under CI a missing piece is an error,
# so those tests cannot vanish silently.
function(qv_check_desktop_tests)
  if(QV_DESKTOP_TESTS)
    return()
  endif()
  find_program(QV_XVFB Xvfb)
  find_program(QV_DBUS_RUN_SESSION dbus-run-session)
  execute_process(COMMAND /usr/bin/python3 -c "import gi; gi.require_version('Atspi', '2.0')"
                  RESULT_VARIABLE atspi_missing OUTPUT_QUIET ERROR_QUIET)
  if(QV_XVFB AND QV_DBUS_RUN_SESSION AND EXISTS /usr/libexec/at-spi-bus-launcher AND atspi_missing EQUAL 0)
    set(QV_DESKTOP_TESTS ON CACHE INTERNAL "")
  elseif(DEFINED ENV{CI})
    message(FATAL_ERROR "The desktop tests need Xvfb, dbus-run-session, the AT-SPI bus launcher and python3-gi with Atspi (scripts/setup.sh)")
  else()
    message(WARNING "Desktop tests left out: they need Xvfb, dbus-run-session, the AT-SPI bus launcher and python3-gi with Atspi (scripts/setup.sh)")
  endif()
endfunction()

# Whether the S-record cross-check can run: it reads and compares with the
# srecord tools (the setup script installs them), and skips without them.
# Under CI a missing tool is an error, so the check cannot vanish silently.
function(qv_check_srecord_tools)
  find_program(QV_SREC_CAT srec_cat)
  find_program(QV_SREC_CMP srec_cmp)
  if(QV_SREC_CAT AND QV_SREC_CMP)
    return()
  endif()
  if(DEFINED ENV{CI})
    message(FATAL_ERROR "The S-record cross-check needs srec_cat and srec_cmp (package srecord, scripts/setup.sh)")
  else()
    message(WARNING "The S-record cross-check will skip: it needs srec_cat and srec_cmp (package srecord, scripts/setup.sh)")
  endif()
endfunction()
