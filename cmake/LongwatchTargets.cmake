# A unity build compiles a target's sources a batch at a time, so the heavy headers (json, glm,
# gtest) are read and their inline code emitted once per batch rather than once per file. Names
# at file scope (anonymous namespaces, statics) must therefore be unique within a target.
if(LW_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${LW_UNITY_BATCH_SIZE})
endif()

# Shared compile settings for every target of the project.
add_library(lw_options INTERFACE)
target_compile_options(lw_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  -Wimplicit-fallthrough -Wcast-qual -Wformat=2)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports false overlaps in std::string concatenation at -O3 (its bug 105329).
  target_compile_options(lw_options INTERFACE -Wno-restrict)
endif()
if(LW_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC takes every .cpp of a batch but the first for a header, and so reports each class of a
  # .cpp that holds a type from that file's anonymous namespace; a build with LW_UNITY_BUILD=OFF
  # (the debug preset) still checks the real headers.
  target_compile_options(lw_options INTERFACE -Wno-subobject-linkage)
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
# LLVM's linker, when it is there, links the large debug executables of the tests in a fraction
# of the time of the default one.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld LW_HAVE_LLD)
if(LW_HAVE_LLD)
  target_link_options(lw_options INTERFACE -fuse-ld=lld)
endif()

# lw_library(NAME SOURCES ... DEPS ...): one library per folder.
function(lw_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC lw_options ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY LW_LIBRARIES ${name})
endfunction()

# lw_test(NAME SOURCES ... DEPS ...): a GoogleTest executable whose cases ctest lists one by one.
function(lw_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE lw_options ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# ---------------------------------------------------------------------------------------------
# Layering: the engine (platform/) never depends on the game. Every library made with lw_library
# is recorded with its folder; once the whole project is read, a platform library that links a
# game library stops the configuration, and a build step fails when a file under platform/
# includes a game header.

# Folders of the project that hold the game (and the executable on top of it).
set(LW_GAME_FOLDERS foundation mission mission_ui heli_mission enemies frontend ads app
    CACHE INTERNAL "Folders whose code the engine must not reach")

# The layer a folder belongs to: "platform", "game" or "" (tests, tools and the rest).
function(lw_layer_of dir out)
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${dir}")
  string(REGEX MATCH "^[^/]+" top "${rel}")
  if(top STREQUAL "platform")
    set(${out} platform PARENT_SCOPE)
  elseif(top IN_LIST LW_GAME_FOLDERS)
    set(${out} game PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

function(lw_check_layering)
  get_property(targets GLOBAL PROPERTY LW_LIBRARIES)
  set(game_targets "")
  foreach(target IN LISTS targets)
    get_target_property(dir ${target} SOURCE_DIR)
    lw_layer_of("${dir}" layer)
    if(layer STREQUAL "game")
      list(APPEND game_targets ${target})
    endif()
  endforeach()
  set(problems "")
  foreach(target IN LISTS targets)
    get_target_property(dir ${target} SOURCE_DIR)
    lw_layer_of("${dir}" layer)
    if(NOT layer STREQUAL "platform")
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface_links)
      if(link IN_LIST game_targets)
        list(APPEND problems "  engine library ${target} links the game target ${link}")
      endif()
    endforeach()
  endforeach()
  if(problems)
    list(REMOVE_DUPLICATES problems)
    list(JOIN problems "\n" text)
    message(FATAL_ERROR "platform/ must not depend on the game:\n${text}\n"
                        "Reach the game through a link service (see docs/architecture.md).")
  endif()

  # The include check, at every build that changed a file under platform/.
  file(GLOB_RECURSE platform_files CONFIGURE_DEPENDS
       "${PROJECT_SOURCE_DIR}/platform/*.h" "${PROJECT_SOURCE_DIR}/platform/*.cpp")
  set(stamp "${PROJECT_BINARY_DIR}/layering.stamp")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DLW_ROOT=${PROJECT_SOURCE_DIR}/platform
            "-DLW_GAME_FOLDERS=${LW_GAME_FOLDERS}" -P ${LW_INCLUDE_CHECK_SCRIPT}
    COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
    DEPENDS ${platform_files} ${LW_INCLUDE_CHECK_SCRIPT}
    COMMENT "Checking that platform/ includes no game header"
    VERBATIM)
  add_custom_target(lw_layering_check ALL DEPENDS "${stamp}")
endfunction()

# Under ThreadSanitizer only the threaded tests are wanted: every target outside tests/ (the app,
# the engine services no threaded test reads) leaves the default build and is built only when a
# test links it.
function(lw_build_only_what_tests_need dir)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    if(NOT subdir STREQUAL "${PROJECT_SOURCE_DIR}/tests")
      lw_build_only_what_tests_need(${subdir})
    endif()
  endforeach()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    if(NOT target STREQUAL "lw_layering_check")
      set_property(TARGET ${target} PROPERTY EXCLUDE_FROM_ALL ON)
    endif()
  endforeach()
endfunction()
if(LW_THREADED_TESTS_ONLY)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL lw_build_only_what_tests_need
                 ${PROJECT_SOURCE_DIR})
endif()

set(LW_INCLUDE_CHECK_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/check_platform_includes.cmake"
    CACHE INTERNAL "")
# Runs once every folder of the project has been read.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL lw_check_layering)
