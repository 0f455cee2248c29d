# cmake --install: both programs in bin/, the desktop entry in share/applications/.
# make package: the same as a Debian package, with CPack.
include(GNUInstallDirs)
install(TARGETS embertrail-remote RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/embertrail.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME embertrail)
set(CPACK_PACKAGE_VENDOR "embertrail")
set(CPACK_PACKAGE_CONTACT "embertrail maintainers <maintainers@users.noreply.c-seed-4badac96.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "full-screen particle trail on orange, driven by the pointer or over OSC")
set(CPACK_PACKAGE_DESCRIPTION
    "Dragging lays down a trail of points that sheds bursts of red particles; TUIO 2D cursors and a
phone's accelerometer drive the same scene over OSC on UDP port 12345. embertrail-remote sends
scripted gestures, touches and tilts.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The packages of the libraries the two programs load (readelf -d, dpkg -S); a test keeps the
# list and the binaries in step.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libgcc-s1, libstdc++6, libglut3.12, libopengl0, libglx0, libglu1-mesa, libx11-6, liboscpack1")
# Debug symbols stay in the build tree.
set(CPACK_STRIP_FILES ON)
include(CPack)
