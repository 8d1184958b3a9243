# The tests of a cross build for Windows: GoogleTest is made from the sources
# that Debian's googletest package installs (the system's own libraries are
# built for Linux), and the test programs run through the emulator that the
# toolchain file names (Wine).
set(GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "The GoogleTest sources for the cross build")
if(NOT EXISTS ${GTEST_SOURCE_DIR}/CMakeLists.txt)
  set(GTest_FOUND FALSE)
  return()
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
set(GTest_FOUND TRUE)

include(GoogleTest)
# The tests are listed when ctest runs, not when they are built, so that
# building needs no Wine; and a program's first start under Wine may make
# Wine's prefix, which takes longer than the 5 seconds allowed by default.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
function(gtest_discover_tests)
  _gtest_discover_tests(${ARGV} DISCOVERY_TIMEOUT 180)
endfunction()

# The test programs see the files of the build machine through Wine's drive
# Z:, the root of its file system: the paths they are built with begin with it.
set(DOSMAKE_TEST_ROOT Z:)
