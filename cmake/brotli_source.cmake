# The source of the Brotli decoder for the Windows build, which has no system library for it:
# the same Debian package the host's library comes from, fetched at configure time into the
# build tree (nothing of it is committed). Sets QUORVANE_BROTLI_C_DIR, the package's c/ folder.
# QUORVANE_BROTLI_SOURCE may name a folder fetched before (the main build passes its own to the
# cross build), so one configure step fetches it once.
set(QUORVANE_BROTLI_SOURCE ${CMAKE_BINARY_DIR}/brotli-source
    CACHE PATH "Folder the Debian source package brotli is fetched into")

function(quorvane_fetch_brotli_source folder)
    find_program(QUORVANE_APT_GET apt-get)
    if(NOT QUORVANE_APT_GET)
        message(FATAL_ERROR "apt-get is needed to fetch the Debian source package brotli")
    endif()
    # The host's own version when Debian's library is installed, so both builds decode alike.
    execute_process(COMMAND dpkg-query -W -f=\${source:Version} libbrotli-dev
                    OUTPUT_VARIABLE version ERROR_QUIET RESULT_VARIABLE queried)
    if(NOT queried EQUAL 0)
        set(version "")
    endif()
    file(REMOVE_RECURSE ${folder})
    file(MAKE_DIRECTORY ${folder})
    message(STATUS "Fetching the Debian source package brotli ${version}")
    execute_process(
        COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/fetch_debian_source.sh brotli "${version}"
                ${folder}
        RESULT_VARIABLE fetch_status
        OUTPUT_VARIABLE fetch_output
        ERROR_VARIABLE fetch_output)
    file(GLOB unpacked LIST_DIRECTORIES true ${folder}/brotli-*/c/dec)
    if(NOT fetch_status EQUAL 0 OR NOT unpacked)
        message(FATAL_ERROR "could not fetch the Debian source package brotli ${version}:\n"
                            "${fetch_output}")
    endif()
endfunction()

file(GLOB brotli_trees LIST_DIRECTORIES true ${QUORVANE_BROTLI_SOURCE}/brotli-*/c/dec)
if(NOT brotli_trees)
    quorvane_fetch_brotli_source(${QUORVANE_BROTLI_SOURCE})
    file(GLOB brotli_trees LIST_DIRECTORIES true ${QUORVANE_BROTLI_SOURCE}/brotli-*/c/dec)
endif()
list(GET brotli_trees 0 brotli_dec_dir)
get_filename_component(QUORVANE_BROTLI_C_DIR ${brotli_dec_dir} DIRECTORY)
