# Gives a Windows program its resources: the manifest, the version information from the project's
# version and the licence's holder, and the icon.
#   cadrelo_windows_resources(TARGET DESCRIPTION "what the program is")
# Elsewhere than Windows it does nothing.

# The licence's copyright line ("Copyright (c) YEAR HOLDER"), read once.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE cadrelo_copyright_line REGEX "^Copyright" LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\(c\\) [0-9]+ " "" CADRELO_RC_HOLDER "${cadrelo_copyright_line}")
set(CADRELO_RC_COPYRIGHT "${cadrelo_copyright_line}")

function(cadrelo_windows_resources target)
    if(NOT WIN32)
        return()
    endif()
    cmake_parse_arguments(ARG "" "DESCRIPTION" "" ${ARGN})
    enable_language(RC)
    get_target_property(CADRELO_RC_NAME ${target} OUTPUT_NAME)
    if(NOT CADRELO_RC_NAME)
        set(CADRELO_RC_NAME ${target})
    endif()
    set(CADRELO_RC_DESCRIPTION "${ARG_DESCRIPTION}")
    set(CADRELO_RC_VERSION_DOTS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
    set(CADRELO_RC_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
    set(CADRELO_RC_ICON ${PROJECT_SOURCE_DIR}/ui/resources/cadrelo.ico)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
    set(CADRELO_RC_MANIFEST ${dir}/program.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in
        ${CADRELO_RC_MANIFEST} @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${dir}/program.rc @ONLY)
    # windres does not see the files an .rc names.
    set_source_files_properties(${dir}/program.rc PROPERTIES
        OBJECT_DEPENDS "${CADRELO_RC_MANIFEST};${CADRELO_RC_ICON}")
    target_sources(${target} PRIVATE ${dir}/program.rc)
endfunction()
