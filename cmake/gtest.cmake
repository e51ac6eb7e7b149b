# GoogleTest: the system's library for the native build; for a cross build
# (i386) it is built from Debian's googletest sources with the same flags.
include(GoogleTest)
if(CMAKE_CROSSCOMPILING)
  set(_gtest_src "/usr/src/googletest")
  if(NOT EXISTS "${_gtest_src}/CMakeLists.txt")
    message(FATAL_ERROR "googletest sources not found in ${_gtest_src} (apt-get install googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory("${_gtest_src}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
  # googletest 1.12 defines GTest::gtest and GTest::gtest_main itself.
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
else()
  find_package(GTest REQUIRED)
endif()
