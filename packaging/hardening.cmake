# The hardening Debian builds its own packages with, as dpkg-buildflags gives it: fortified
# libc calls, the stack protector, a read-only GOT bound at start (relro, bindnow), and PIE.
# Only what is shipped is hardened: the tests call system() and the like for their side
# effects, which fortification turns into warnings; a sanitizer run wants none of it, and
# fortification wants the optimiser that a Debug build leaves out.
option(EMBERTRAIL_HARDEN "Build the shipped programs with Debian's hardening flags" ON)
if(EMBERTRAIL_SANITIZE OR EMBERTRAIL_FUZZ OR CMAKE_BUILD_TYPE STREQUAL Debug)
    set(EMBERTRAIL_HARDEN OFF)
endif()

set(EMBERTRAIL_HARDEN_COMPILE_OPTIONS)
set(EMBERTRAIL_HARDEN_LINK_OPTIONS)
if(EMBERTRAIL_HARDEN)
    find_program(DPKG_BUILDFLAGS dpkg-buildflags)
    if(DPKG_BUILDFLAGS)
        # The build type already gives the optimisation and the debug information, and the
        # build tree keeps its absolute paths for the debugger.
        set(flag_environment "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
                             "DEB_CXXFLAGS_MAINT_STRIP=-g -O2")
        foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
            execute_process(
                COMMAND ${CMAKE_COMMAND} -E env ${flag_environment} ${DPKG_BUILDFLAGS} --get ${kind}
                OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
            separate_arguments(flags UNIX_COMMAND "${flags}")
            if(kind STREQUAL LDFLAGS)
                list(APPEND EMBERTRAIL_HARDEN_LINK_OPTIONS ${flags})
            else()
                list(APPEND EMBERTRAIL_HARDEN_COMPILE_OPTIONS ${flags})
            endif()
        endforeach()
        message(STATUS "Hardening the shipped programs: ${EMBERTRAIL_HARDEN_COMPILE_OPTIONS} "
                       "${EMBERTRAIL_HARDEN_LINK_OPTIONS}")
    else()
        message(STATUS "dpkg-buildflags not found: the programs are not hardened")
    endif()
endif()

include(CheckPIESupported)
check_pie_supported()

# Hardens the targets given: the shipped programs and each library of ours built into them.
function(embertrail_harden)
    if(NOT EMBERTRAIL_HARDEN)
        return()
    endif()
    foreach(target ${ARGN})
        set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
        target_compile_options(${target} PRIVATE ${EMBERTRAIL_HARDEN_COMPILE_OPTIONS})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL EXECUTABLE)
            target_link_options(${target} PRIVATE ${EMBERTRAIL_HARDEN_LINK_OPTIONS})
        endif()
    endforeach()
endfunction()
