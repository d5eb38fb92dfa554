# nurevo_add_test(NAME SOURCES... [QTEST]) builds one test binary against the
# library and the test-support fakes, and registers it with CTest.
function(nurevo_add_test name)
  cmake_parse_arguments(ARG "QTEST" "" "SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE nurevo_lib nurevo_testsupport)
  if(ARG_QTEST)
    target_link_libraries(${name} PRIVATE Qt6::Test)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Asia/Tokyo;LC_ALL=C.UTF-8"
      LABELS "widget")
  else()
    target_link_libraries(${name} PRIVATE nurevo_gtest_main GTest::gtest GTest::gmock)
    gtest_discover_tests(${name}
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Asia/Tokyo;LC_ALL=C.UTF-8" LABELS "logic"
      DISCOVERY_TIMEOUT 30)
  endif()
endfunction()
