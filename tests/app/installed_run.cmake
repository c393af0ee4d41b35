# Installs the build into a scratch prefix and starts the installed game headless with HOME in a
# scratch folder: it must find its content beside itself, run, and write only into the player's
# data directory. When a .deb was made in the build folder (cpack -G DEB), its unpacked files
# get the same run.
#
#   cmake -DBUILD_DIR=... -DSCRATCH=... -DFIXTURE=... -P installed_run.cmake

foreach(var BUILD_DIR SCRATCH FIXTURE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "installed_run.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/work)

# Runs the game in `root` (the prefix holding bin/ and share/) as a player with a fresh home.
function(check_installed_game root label)
  set(exe ${root}/bin/longwatch)
  foreach(file bin/longwatch share/longwatch/content/build.json
          share/applications/org.longwatch.Longwatch.desktop
          share/icons/hicolor/48x48/apps/org.longwatch.Longwatch.png
          share/icons/hicolor/128x128/apps/org.longwatch.Longwatch.png
          share/icons/hicolor/256x256/apps/org.longwatch.Longwatch.png
          share/metainfo/org.longwatch.Longwatch.metainfo.xml)
    if(NOT EXISTS ${root}/${file})
      message(FATAL_ERROR "${label}: ${file} was not installed")
    endif()
  endforeach()
  file(GLOB_RECURSE before LIST_DIRECTORIES true ${root}/*)

  set(home ${SCRATCH}/home-${label})
  file(REMOVE_RECURSE ${home})
  file(MAKE_DIRECTORY ${home})
  set(player_env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=XDG_DATA_HOME
      --unset=LONGWATCH_CONTENT_DIR HOME=${home})

  # The content it reads by default is the installed one.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${player_env} ${exe} --check-content
                  WORKING_DIRECTORY ${SCRATCH}/work RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "share/longwatch/content: ")
    message(FATAL_ERROR "${label}: the installed content was not found or not clean (${rc}):\n${out}${err}")
  endif()
  # The environment names another content folder.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${player_env} LONGWATCH_CONTENT_DIR=${FIXTURE}
                          ${exe} --check-content
                  WORKING_DIRECTORY ${SCRATCH}/work RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(rc EQUAL 0 OR NOT out MATCHES "broken_content: ")
    message(FATAL_ERROR "${label}: LONGWATCH_CONTENT_DIR was not followed (${rc}):\n${out}")
  endif()

  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${player_env} ${exe} --headless --seconds 1
                  WORKING_DIRECTORY ${SCRATCH}/work RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 60)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${label}: the installed game exited with ${rc}:\n${out}${err}")
  endif()
  if(NOT EXISTS ${home}/.local/share/longwatch/longwatch.log)
    message(FATAL_ERROR "${label}: nothing was written to the player's data directory")
  endif()
  file(GLOB_RECURSE after LIST_DIRECTORIES true ${root}/*)
  if(NOT before STREQUAL after)
    list(REMOVE_ITEM after ${before})
    message(FATAL_ERROR "${label}: the game wrote into the install tree: ${after}")
  endif()
  file(GLOB written ${SCRATCH}/work/*)
  if(written)
    message(FATAL_ERROR "${label}: the game wrote into its working folder: ${written}")
  endif()
  message(STATUS "${label}: installed game ran and wrote only to ${home}/.local/share/longwatch")
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${SCRATCH}/usr
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}): ${err}")
endif()
check_installed_game(${SCRATCH}/usr install)

file(GLOB debs ${BUILD_DIR}/longwatch_*.deb)
if(debs)
  list(GET debs 0 deb)
  execute_process(COMMAND dpkg-deb -f ${deb} Depends OUTPUT_VARIABLE depends RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT depends MATCHES "libsdl2" OR NOT depends MATCHES "libc6")
    message(FATAL_ERROR "${deb}: Depends lacks the shared libraries: ${depends}")
  endif()
  execute_process(COMMAND dpkg-deb -x ${deb} ${SCRATCH}/deb RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -x ${deb} failed")
  endif()
  check_installed_game(${SCRATCH}/deb/usr deb)
endif()

# The binary is large in a sanitizer build; the scratch copy does not stay.
file(REMOVE_RECURSE ${SCRATCH})
