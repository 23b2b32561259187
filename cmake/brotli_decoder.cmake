# The Brotli decoder the page server uses, as target brotli_decoder: the system's library on
# Linux, compiled from its Debian source on Windows, which has none.
if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/brotli_source.cmake)
    file(GLOB brotli_decoder_sources ${QUORVANE_BROTLI_C_DIR}/common/*.c
         ${QUORVANE_BROTLI_C_DIR}/dec/*.c)
    add_library(brotli_decoder STATIC ${brotli_decoder_sources})
    target_include_directories(brotli_decoder SYSTEM PUBLIC ${QUORVANE_BROTLI_C_DIR}/include)
    # Not our code: its warnings are its authors' business.
    target_compile_options(brotli_decoder PRIVATE -w)
else()
    pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec)
    add_library(brotli_decoder INTERFACE)
    target_link_libraries(brotli_decoder INTERFACE PkgConfig::BROTLI)
endif()
