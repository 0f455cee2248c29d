# cmake --install: both programs in bin/, the desktop entry with its icon, the AppStream
# metainfo, the manual pages, the documents, and a systemd user unit where systemd looks for
# that prefix's user units.
# make package: the same as a Debian package, with CPack.
include(GNUInstallDirs)
install(TARGETS embertrail-remote RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/embertrail.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Stripped (cmake --install --strip, and the package) as Debian's own packages are: the
# compiler's .comment and the .note section go too.
install(CODE "set(embertrail_strip \"${CMAKE_STRIP}\")")
install(CODE [[
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(program embertrail embertrail-remote)
            execute_process(COMMAND "${embertrail_strip}" --remove-section=.comment
                                    --remove-section=.note
                                    "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/${program}"
                            COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()
]])

# The user unit names the program by the path it was installed at, which only the install
# knows (cmake --install --prefix): /usr's units go in /usr/lib/systemd/user as Debian's do;
# any other prefix's in share/systemd/user, which systemd searches for ~/.local
# ($XDG_DATA_HOME) and /usr/local alike.
install(CODE "set(embertrail_unit_template \"${CMAKE_CURRENT_LIST_DIR}/embertrail.service.in\")
              set(embertrail_unit_staging \"${PROJECT_BINARY_DIR}/units\")
              set(embertrail_datadir \"${CMAKE_INSTALL_DATADIR}\")")
install(CODE [[
    if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
        set(unit_folder "lib/systemd/user")
    else()
        set(unit_folder "${embertrail_datadir}/systemd/user")
    endif()
    set(EMBERTRAIL_INSTALLED_PROGRAM "${CMAKE_INSTALL_PREFIX}/bin/embertrail")
    # One staged unit per prefix, so that two installs at once do not write the same file.
    string(MD5 prefix_hash "${CMAKE_INSTALL_PREFIX}")
    set(unit "${embertrail_unit_staging}/${prefix_hash}/embertrail.service")
    configure_file("${embertrail_unit_template}" "${unit}" @ONLY)
    file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${unit_folder}" TYPE FILE FILES "${unit}")
]])

# The icon, drawn here, for the desktop entry and the software centres: the SVG, and PNGs
# rendered from it at 48x48, the size the icon theme asks of every program, and 256x256.
set(EMBERTRAIL_ICON ${CMAKE_CURRENT_LIST_DIR}/embertrail.svg)
install(FILES ${EMBERTRAIL_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(RSVG_CONVERT rsvg-convert)
set(EMBERTRAIL_ICON_PNGS)
if(RSVG_CONVERT)
    foreach(size 48 256)
        set(png ${PROJECT_BINARY_DIR}/icons/${size}x${size}/embertrail.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons/${size}x${size}
            COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${EMBERTRAIL_ICON}
            DEPENDS ${EMBERTRAIL_ICON}
            VERBATIM)
        list(APPEND EMBERTRAIL_ICON_PNGS ${png})
        install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
else()
    message(STATUS "rsvg-convert not found: the icon is installed as SVG alone")
endif()

# AppStream: what software centres list. The id is the project's, in reverse DNS under the
# maintainers' domain; the screenshot is the one at the top of the README, on the home page.
set(EMBERTRAIL_APPSTREAM_ID example.c_seed_4badac96.embertrail)
set(EMBERTRAIL_HOMEPAGE https://embertrail.c-seed-4badac96.example/)
set(EMBERTRAIL_METAINFO ${PROJECT_BINARY_DIR}/${EMBERTRAIL_APPSTREAM_ID}.metainfo.xml)
configure_file(${CMAKE_CURRENT_LIST_DIR}/embertrail.metainfo.xml.in ${EMBERTRAIL_METAINFO} @ONLY)
install(FILES ${EMBERTRAIL_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# What lintian cannot see for itself, each with its reason (see the file): for the package
# alone, since only a package is checked by lintian.
install(CODE "set(embertrail_lintian_overrides \"${CMAKE_CURRENT_LIST_DIR}/lintian-overrides\")")
install(CODE [[
    if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
        file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/lintian/overrides" TYPE FILE
             FILES "${embertrail_lintian_overrides}" RENAME embertrail)
    endif()
]])

# The manual pages are made from each program's --help, so that its options are always the
# program's own, and an include file of what --help does not say (the OSC addresses, the
# controls, the exit statuses, the files, SEE ALSO); they and the changelog are installed
# compressed, as Debian's policy asks.
find_program(HELP2MAN help2man)
find_program(GZIP gzip REQUIRED)
set(EMBERTRAIL_MAN_DIR ${PROJECT_BINARY_DIR}/man)
set(EMBERTRAIL_MAN_PAGES)
if(HELP2MAN)
    set(embertrail_purpose "full-screen trail of red particles, driven by the pointer or over OSC")
    set(embertrail-remote_purpose "drives embertrail over OSC as a TUIO tracker or a phone would")
    foreach(program embertrail embertrail-remote)
        set(page ${EMBERTRAIL_MAN_DIR}/${program}.1.gz)
        set(include ${CMAKE_CURRENT_LIST_DIR}/${program}.h2m)
        add_custom_command(OUTPUT ${page}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${EMBERTRAIL_MAN_DIR}
            COMMAND ${HELP2MAN} --no-info --section=1 --include=${include}
                    --output=${EMBERTRAIL_MAN_DIR}/${program}.1
                    "--name=${${program}_purpose}" $<TARGET_FILE:${program}>
            COMMAND ${GZIP} -9nf ${EMBERTRAIL_MAN_DIR}/${program}.1
            DEPENDS ${program} ${include}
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
add_custom_target(embertrail_docs ALL DEPENDS ${EMBERTRAIL_MAN_PAGES} ${EMBERTRAIL_ICON_PNGS} ${changelog})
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
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${EMBERTRAIL_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The packages of the libraries the two programs load, with the versions they need, as
# dpkg-shlibdeps finds them; a test checks them against the binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debug symbols stay in the build tree.
set(CPACK_STRIP_FILES ON)
include(CPack)
