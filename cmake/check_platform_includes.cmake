# cmake -DLW_ROOT=<folder> -DLW_GAME_FOLDERS="foundation;mission;..." -P check_platform_includes.cmake
# Fails, naming each file and line, when a header or source under LW_ROOT includes a header of
# one of the game folders.
if(NOT LW_ROOT OR NOT LW_GAME_FOLDERS)
  message(FATAL_ERROR "check_platform_includes: LW_ROOT and LW_GAME_FOLDERS are required")
endif()
list(JOIN LW_GAME_FOLDERS "|" folders)
set(pattern "^[ \t]*#[ \t]*include[ \t]*[\"<](${folders})/")
file(GLOB_RECURSE files "${LW_ROOT}/*.h" "${LW_ROOT}/*.hpp" "${LW_ROOT}/*.cpp" "${LW_ROOT}/*.cc")
set(problems "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" lines REGEX "${pattern}")
  foreach(line IN LISTS lines)
    file(RELATIVE_PATH rel "${LW_ROOT}" "${file}")
    string(STRIP "${line}" line)
    list(APPEND problems "  ${rel}: ${line}")
  endforeach()
endforeach()
if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "the engine includes game headers:\n${text}\n"
                      "Reach the game through a link service (see docs/architecture.md).")
endif()
