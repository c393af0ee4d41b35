# Shared compile settings for every target of the project.
add_library(lw_options INTERFACE)
target_compile_options(lw_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  -Wimplicit-fallthrough -Wcast-qual -Wformat=2)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports false overlaps in std::string concatenation at -O3 (its bug 105329).
  target_compile_options(lw_options INTERFACE -Wno-restrict)
endif()
if(LW_WERROR)
  target_compile_options(lw_options INTERFACE -Werror)
endif()
if(LW_SANITIZE)
  target_compile_options(lw_options INTERFACE -fsanitize=${LW_SANITIZE} -fno-omit-frame-pointer
                         -fno-sanitize-recover=all)
  target_link_options(lw_options INTERFACE -fsanitize=${LW_SANITIZE})
endif()
target_include_directories(lw_options INTERFACE ${PROJECT_SOURCE_DIR})

# lw_library(NAME SOURCES ... DEPS ...): one library per folder.
function(lw_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC lw_options ${ARG_DEPS})
endfunction()

# lw_test(NAME SOURCES ... DEPS ...): a GoogleTest executable whose cases ctest lists one by one.
function(lw_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE lw_options ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
