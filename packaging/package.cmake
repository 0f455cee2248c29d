# cmake --install: both programs in bin/, the desktop entry in share/applications/, a
# systemd user unit in lib/systemd/user/.
# make package: the same as a Debian package, with CPack.
include(GNUInstallDirs)
install(TARGETS embertrail-remote RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/embertrail.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/embertrail.service
        DESTINATION lib/systemd/user)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual pages are made from each program's --help, and they and the changelog are
# installed compressed, as Debian's policy asks.
find_program(HELP2MAN help2man)
find_program(GZIP gzip REQUIRED)
set(EMBERTRAIL_MAN_DIR ${PROJECT_BINARY_DIR}/man)
set(EMBERTRAIL_MAN_PAGES)
if(HELP2MAN)
    set(embertrail_purpose "full-screen trail of red particles, driven by the pointer or over OSC")
    set(embertrail-remote_purpose "drives embertrail over OSC as a TUIO tracker or a phone would")
    foreach(program embertrail embertrail-remote)
        set(page ${EMBERTRAIL_MAN_DIR}/${program}.1.gz)
        add_custom_command(OUTPUT ${page}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${EMBERTRAIL_MAN_DIR}
            COMMAND ${HELP2MAN} --no-info --section=1 --output=${EMBERTRAIL_MAN_DIR}/${program}.1
                    "--name=${${program}_purpose}" $<TARGET_FILE:${program}>
            COMMAND ${GZIP} -9nf ${EMBERTRAIL_MAN_DIR}/${program}.1
            DEPENDS ${program}
            VERBATIM)
        list(APPEND EMBERTRAIL_MAN_PAGES ${page})
    endforeach()
else()
    message(STATUS "help2man not found: no manual pages")
endif()
set(changelog ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
    COMMAND ${GZIP} -9nc ${CMAKE_CURRENT_LIST_DIR}/changelog > ${changelog}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)
add_custom_target(embertrail_docs ALL DEPENDS ${EMBERTRAIL_MAN_PAGES} ${changelog})
install(FILES ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(EMBERTRAIL_MAN_PAGES)
    install(FILES ${EMBERTRAIL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME embertrail)
set(CPACK_PACKAGE_VENDOR "embertrail")
set(CPACK_PACKAGE_CONTACT "embertrail maintainers <maintainers@users.noreply.c-seed-4badac96.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "full-screen particle trail on orange, driven by the pointer or over OSC")
set(CPACK_PACKAGE_DESCRIPTION
    "Dragging lays down a trail of points that sheds bursts of red particles.
TUIO 2D cursors and a phone's accelerometer drive the same scene over OSC
on UDP port 12345. embertrail-remote sends scripted gestures, touches,
tilts and clears.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The packages of the libraries the two programs load, with the versions they need, as
# dpkg-shlibdeps finds them; a test checks them against the binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debug symbols stay in the build tree.
set(CPACK_STRIP_FILES ON)
include(CPack)
