# Every test ends within a time sized to it, so a nested event loop that nobody
# answers fails that test in seconds instead of holding the run for CTest's
# default 1500 s. Slow builds (the sanitizer build) scale the limits up.
set(NUREVO_TEST_TIMEOUT_SCALE 1 CACHE STRING "Factor on every test's time limit")
set(NUREVO_LOGIC_TIMEOUT 10)  # one GoogleTest case; each takes well under a second
set(NUREVO_WIDGET_TIMEOUT 30) # one Qt Test binary, all its cases
math(EXPR NUREVO_LOGIC_TIMEOUT "${NUREVO_LOGIC_TIMEOUT} * ${NUREVO_TEST_TIMEOUT_SCALE}")
math(EXPR NUREVO_WIDGET_TIMEOUT "${NUREVO_WIDGET_TIMEOUT} * ${NUREVO_TEST_TIMEOUT_SCALE}")

# Builds every unit and widget test binary, and nothing else (the sanitizer stage).
add_custom_target(nurevo_unit_tests)

# nurevo_add_test(NAME SOURCES... [QTEST]) builds one test binary against the
# library and the test-support fakes, and registers it with CTest: GoogleTest
# cases one by one under the label "logic", a Qt Test binary as one test under
# the label "widget".
function(nurevo_add_test name)
  cmake_parse_arguments(ARG "QTEST" "" "SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE nurevo_lib nurevo_testsupport)
  add_dependencies(nurevo_unit_tests ${name})
  set(env "QT_QPA_PLATFORM=offscreen;TZ=Asia/Tokyo;LC_ALL=C.UTF-8")
  if(ARG_QTEST)
    # Unscripted questions to the fakes fail the running Qt Test function.
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/QtTestFailures.cpp)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" LABELS "widget" TIMEOUT ${NUREVO_WIDGET_TIMEOUT})
  else()
    target_link_libraries(${name} PRIVATE nurevo_gtest_main GTest::gtest)
    gtest_discover_tests(${name}
      PROPERTIES ENVIRONMENT "${env}" LABELS "logic" TIMEOUT ${NUREVO_LOGIC_TIMEOUT}
      DISCOVERY_TIMEOUT 30)
  endif()
endfunction()

# nurevo_layer(FOLDER [USES folders...] [PRIVATE_USES folders...] [QT components...]
#              [PRIVATE_QT components...] [LIBS libs...] SOURCES files...)
# builds src/FOLDER as the static library nurevo_<folder> ("platform/x11" gives
# nurevo_platform_x11). Its headers are reachable as "FOLDER/Name.h" only through
# an include root of its own, and a folder sees only the roots of the folders it
# USES (and, through them, theirs): an include of a folder it does not use is a
# build error. scripts/check-layers reads these calls as the allowed graph.
function(nurevo_layer folder)
  cmake_parse_arguments(ARG "" "" "USES;PRIVATE_USES;QT;PRIVATE_QT;LIBS;SOURCES" ${ARGN})
  string(REPLACE "/" "_" name ${folder})
  set(target nurevo_${name})
  add_library(${target} STATIC ${ARG_SOURCES})
  set(root ${PROJECT_BINARY_DIR}/layers/${name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
  foreach(component ${ARG_QT})
    target_link_libraries(${target} PUBLIC Qt6::${component})
  endforeach()
  foreach(component ${ARG_PRIVATE_QT})
    target_link_libraries(${target} PRIVATE Qt6::${component})
  endforeach()
  foreach(used ${ARG_USES})
    string(REPLACE "/" "_" used ${used})
    target_link_libraries(${target} PUBLIC nurevo_${used})
  endforeach()
  foreach(used ${ARG_PRIVATE_USES})
    string(REPLACE "/" "_" used ${used})
    target_link_libraries(${target} PRIVATE nurevo_${used})
  endforeach()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
endfunction()
