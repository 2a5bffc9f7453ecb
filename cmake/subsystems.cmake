# The headers nearly every source of a kind reads, compiled once per target.
set(QX_PCH_LOGIC <QByteArray> <QFile> <QList> <QObject> <QString> <QStringList> <array> <functional> <vector>)
set(QX_PCH_UI ${QX_PCH_LOGIC} <QApplication> <QDialog> <QHBoxLayout> <QKeyEvent> <QLabel> <QLineEdit> <QPushButton>
              <QTimer> <QVBoxLayout> <QWidget>)
# A test's own sources: GoogleTest's header beside the logic's.
set(QX_PCH_TEST <gtest/gtest.h> ${QX_PCH_LOGIC} <QDir> <QTemporaryDir> <QTimer>)

# Reads the precompiled headers of one kind (LOGIC, UI, TEST). They are
# made once a kind, by a target of their own that has nothing else to
# compile and the flags of that kind, and every target of the kind reads
# that copy: each copy took as long to make as a unity group takes to
# compile. The compiler refuses a copy made with a macro of another value
# (gcc: -Winvalid-pch, an error with QX_WERROR; clang: an error), so a
# mismatch cannot pass unseen.
function(qx_pch target kind)
  string(TOLOWER "qx_pch_${kind}" host)
  if(NOT TARGET ${host})
    add_library(${host} STATIC ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    set_target_properties(${host} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${host} PRIVATE qx_flags Qt6::Core Qt6::Network)
    if(kind STREQUAL "UI")
      target_link_libraries(${host} PRIVATE Qt6::Gui Qt6::Widgets)
    elseif(kind STREQUAL "TEST")
      target_link_libraries(${host} PRIVATE GTest::gtest)
      target_compile_options(${host} PRIVATE -O0)
      if(QX_UI)
        target_link_libraries(${host} PRIVATE Qt6::Gui Qt6::Widgets Qt6::Test)
        target_compile_definitions(${host} PRIVATE QX_TEST_GUI=1)
      endif()
    endif()
    target_precompile_headers(${host} PRIVATE ${QX_PCH_${kind}})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()

# Unity build: sources compiled in groups of QX_UNITY_SIZE, one compiler run
# a group, so each group reads and instantiates the common headers once, about
# a third of the compiling of separate sources. A library holds one kind of
# source; a test executable's groups are named <kind><n> and never mix kinds
# (logic and window tests apart), so the layer check still sees what each
# logic group included.
set(QX_UNITY_SIZE 8 CACHE STRING "Sources a unity group compiles together (0: no unity build)")
function(qx_unity_groups target kind)
  if(NOT QX_UNITY_SIZE)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A file-local type used by a class (a test's fixture, a member) reads, to
  # gcc, as a type of a header once its source is included by the group's.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  set(i 0)
  foreach(f IN LISTS ARGN)
    if(f MATCHES "\\.cpp$")
      math(EXPR g "${i} / ${QX_UNITY_SIZE}")
      set_property(SOURCE ${f} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP "${kind}${g}")
      math(EXPR i "${i} + 1")
    endif()
  endforeach()
endfunction()

# A library's sources in unity batches of QX_UNITY_SIZE.
function(qx_unity_batches target)
  if(QX_UNITY_SIZE)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QX_UNITY_SIZE})
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# Logic and window targets of one subsystem.
#   qx_subsystem(NAME DEPENDS <lower subsystems> LIBS <extra logic libs> UI_LIBS <extra ui libs>)
function(qx_subsystem name)
  cmake_parse_arguments(A "" "" "DEPENDS;LIBS;UI_LIBS" ${ARGN})
  set(dir ${CMAKE_SOURCE_DIR}/src/${name})
  file(GLOB logic_src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  add_library(${name} STATIC ${logic_src} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  qx_unity_batches(${name})
  target_link_libraries(${name} PUBLIC qx_flags Qt6::Core Qt6::Network ${A_DEPENDS} ${A_LIBS})
  qx_pch(${name} LOGIC)
  if(QX_UI)
    file(GLOB ui_src CONFIGURE_DEPENDS ${dir}/ui/*.cpp ${dir}/ui/*.h)
    add_library(${name}_ui STATIC ${ui_src} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    qx_unity_batches(${name}_ui)
    set(ui_deps)
    foreach(d IN LISTS A_DEPENDS)
      list(APPEND ui_deps ${d}_ui)
    endforeach()
    target_link_libraries(${name}_ui PUBLIC ${name} ${ui_deps} Qt6::Gui Qt6::Widgets ${A_UI_LIBS})
    qx_pch(${name}_ui UI)
  endif()
endfunction()

# A test executable's own sources compile unoptimised: they are mostly
# GoogleTest's macros, which take nearly twice as long to compile optimised,
# and run in no time either way. The code under test keeps the build's flags.
function(qx_test_build target)
  target_compile_options(${target} PRIVATE -O0)
  # Core headers only: the logic tests share the executable with the window
  # tests, and must not see window headers they did not include.
  qx_pch(${target} TEST)
endfunction()

# How ctest runs a GoogleTest executable's offscreen tests. QX_TEST_SHARDS 0:
# each test in a process of its own (what `ctest -R <test>` wants). N > 0:
# the executable in N processes, GoogleTest dealing its tests out among them;
# a sanitizer executable takes about a third of a second to start, which is
# most of what a short test costs, so a whole run is far cheaper this way.
# Each shard writes its GoogleTest report to <build>/gtest/ for the count.
set(QX_TEST_SHARDS 0 CACHE STRING "Processes per test executable (0: one per test)")
function(qx_add_gtests target)
  cmake_parse_arguments(A "" "" "FIXTURES" ${ARGN})
  if(NOT QX_TEST_SHARDS)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 1200
                                    FIXTURES_REQUIRED "${A_FIXTURES}")
    return()
  endif()
  math(EXPR last "${QX_TEST_SHARDS} - 1")
  foreach(i RANGE ${last})
    set(report ${CMAKE_BINARY_DIR}/gtest/${target}-${i}.json)
    add_test(NAME ${target}/shard${i} COMMAND $<TARGET_FILE:${target}> --gtest_output=json:${report})
    # A shard holds many tests, and GoogleTest has no time limit of its own;
    # the test main's watchdog ends a hung one (tests/support/testwatchdog.h).
    set_tests_properties(
      ${target}/shard${i}
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${QX_TEST_SHARDS};GTEST_SHARD_INDEX=${i}"
                 TIMEOUT 3000 FIXTURES_REQUIRED "${A_FIXTURES}")
  endforeach()
endfunction()

# One GoogleTest executable per subsystem: tests/<name>/*.cpp, plus
# tests/<name>/ui/*.cpp when the windows are built.
function(qx_subsystem_tests name)
  cmake_parse_arguments(A "" "" "LIBS;FIXTURES" ${ARGN})
  set(dir ${CMAKE_SOURCE_DIR}/tests/${name})
  file(GLOB src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  set(logic_src ${src})
  set(ui_src)
  set(libs ${name})
  if(QX_UI)
    file(GLOB ui_src CONFIGURE_DEPENDS ${dir}/ui/*.cpp ${dir}/ui/*.h)
    list(APPEND src ${ui_src})
    list(APPEND libs ${name}_ui Qt6::Test)
  endif()
  if(NOT src)
    return()
  endif()
  add_executable(${name}_tests ${src} ${CMAKE_SOURCE_DIR}/tests/support/testmain.cpp)
  qx_unity_groups(${name}_tests logic ${logic_src})
  qx_unity_groups(${name}_tests ui ${ui_src})
  target_link_libraries(${name}_tests PRIVATE ${libs} qx_testsupport ${A_LIBS} GTest::gtest GTest::gmock)
  target_include_directories(${name}_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  qx_test_build(${name}_tests)
  if(QX_UI)
    target_compile_definitions(${name}_tests PRIVATE QX_TEST_GUI=1)
  endif()
  qx_add_gtests(${name}_tests FIXTURES "${A_FIXTURES}")

  # What only a real display shows (windows that take the pointer, real
  # fonts, hint positions): tests/<name>/x11/*.cpp, one executable run on an
  # X server (label x11; scripts/test runs them under xvfb-run), one test at
  # a time since they move the pointer.
  if(QX_UI)
    file(GLOB x11_src CONFIGURE_DEPENDS ${dir}/x11/*.cpp ${dir}/x11/*.h)
    if(x11_src)
      add_executable(${name}_x11_tests ${x11_src} ${CMAKE_SOURCE_DIR}/tests/support/testmain.cpp)
      qx_unity_groups(${name}_x11_tests x11 ${x11_src})
      target_link_libraries(${name}_x11_tests PRIVATE ${libs} qx_testsupport ${A_LIBS} GTest::gtest GTest::gmock)
      target_include_directories(${name}_x11_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
      qx_test_build(${name}_x11_tests)
      target_compile_definitions(${name}_x11_tests PRIVATE QX_TEST_GUI=1)
      gtest_discover_tests(${name}_x11_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                           PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb" LABELS x11 RESOURCE_LOCK xdisplay
                           TIMEOUT 1200)
    endif()
  endif()
endfunction()
