# What `cmake --install` puts where (the usual places under the prefix), and the Debian package
# CPack makes of it: `cpack -G DEB` in a build folder.
#
#   bin/longwatch                                         the game (app/CMakeLists.txt)
#   share/longwatch/content/                              its content, found from bin/../share
#   share/applications/org.longwatch.Longwatch.desktop    the launcher entry
#   share/icons/hicolor/<N>x<N>/apps/org.longwatch.Longwatch.png   48, 128 and 256 pixels
#   share/metainfo/org.longwatch.Longwatch.metainfo.xml   what software centres show
#
# Nothing is ever written under the prefix at run time: settings, saved games and the log go to
# the player's data directory.

set(LW_APP_ID org.longwatch.Longwatch)
set(LW_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

install(FILES ${LW_PACKAGING_DIR}/${LW_APP_ID}.desktop DESTINATION share/applications)
foreach(px 48 128 256)
  install(FILES ${LW_PACKAGING_DIR}/icons/longwatch-${px}.png
          DESTINATION share/icons/hicolor/${px}x${px}/apps RENAME ${LW_APP_ID}.png)
endforeach()
# The release listed is the project's version.
set(LW_VERSION ${PROJECT_VERSION})
configure_file(${LW_PACKAGING_DIR}/${LW_APP_ID}.metainfo.xml
               ${PROJECT_BINARY_DIR}/packaging/${LW_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${LW_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION share/doc/longwatch)

set(CPACK_PACKAGE_NAME longwatch)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Longwatch developers")
set(CPACK_PACKAGE_CONTACT "The Longwatch developers <longwatch@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "first-person sniper and stealth mission game")
set(CPACK_PACKAGE_DESCRIPTION
    "A single-player first-person sniper and stealth game: missions of numbered objectives, guards, security cameras and machines, saved games in slots.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY longwatch)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://longwatch.example.org")
# The shared libraries the binary links, with their versions, come from dpkg-shlibdeps; the fonts
# ship inside the content folder, so nothing else is needed by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
# gzip: xz takes minutes over a build with debug information, for little gain.
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
include(CPack)
