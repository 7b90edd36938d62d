# Lists the screens' Qt Quick Test cases as CTest tests, one per test function and per row of a data-driven one,
# so that each runs in a program of its own and none nears a test's time bound on a busy machine, as a whole case
# file of sanitized, software-rendered windows did. The program lists them itself (PW_LIST_SCREEN_TESTS,
# ScreenTestCase.qml) and skips each; a case file whose listing is not what it skipped (it does not load) stays
# one test, which fails with the reason.
#   cmake -DPROGRAM=<console_screen_tests> -DCASES=<tst_a.qml;...> -DEAST=<name;...> -DOUTPUT=<file> -P <this>
# EAST names the cases that run east of Greenwich (TZ=Europe/Moscow).

cmake_minimum_required(VERSION 3.19)

set(listing "")
foreach(case_file IN LISTS CASES)
  get_filename_component(case ${case_file} NAME_WE)
  string(REGEX REPLACE "^tst_" "" case ${case})
  # The program reports a leak of Qt's test logger when no test function ran: not a fault of the screens.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PW_LIST_SCREEN_TESTS=1 ASAN_OPTIONS=detect_leaks=0
                          QT_QPA_PLATFORM=offscreen ${PROGRAM} -input ${case_file}
                  OUTPUT_VARIABLE listed ERROR_VARIABLE listed TIMEOUT 120)
  string(REGEX MATCHALL "screen test \\[[^\n]*\\]" rows "${listed}")
  list(TRANSFORM rows REPLACE "^screen test " "")
  list(LENGTH rows count)
  set(properties "TIMEOUT 300 LABELS screens")
  if(case IN_LIST EAST)
    string(APPEND properties " ENVIRONMENT TZ=Europe/Moscow")
  endif()
  if(count EQUAL 0 OR NOT listed MATCHES "Totals: [0-9]+ passed, 0 failed, ${count} skipped")
    string(APPEND listing "add_test([=[console.screens.${case}]=] \"${PROGRAM}\" -input \"${case_file}\")\n"
                          "set_tests_properties([=[console.screens.${case}]=] PROPERTIES ${properties})\n")
    continue()
  endif()
  # Qt Test reads a tag on the command line as Latin-1: a function with a row whose tag is not plain ASCII runs
  # whole.
  set(whole "")
  set(listed_whole "")
  foreach(row IN LISTS rows)
    string(JSON tag GET "${row}" 2)
    if(tag MATCHES "[^ -~]")
      string(JSON function GET "${row}" 1)
      list(APPEND whole ${function})
    endif()
  endforeach()
  foreach(row IN LISTS rows)
    string(JSON test_case GET "${row}" 0)
    string(JSON function GET "${row}" 1)
    string(JSON tag GET "${row}" 2)
    set(selected "${test_case}::${function}")
    set(name "console.screens.${case}.${function}")
    if(function IN_LIST whole)
      if(function IN_LIST listed_whole)
        continue()
      endif()
      list(APPEND listed_whole ${function})
    elseif(NOT tag STREQUAL "")
      string(APPEND selected ":${tag}")
      string(APPEND name ":${tag}")
    endif()
    string(APPEND listing "add_test([=[${name}]=] \"${PROGRAM}\" -input \"${case_file}\" [=[${selected}]=])\n"
                          "set_tests_properties([=[${name}]=] PROPERTIES ${properties})\n")
  endforeach()
endforeach()
file(WRITE ${OUTPUT} "${listing}")
