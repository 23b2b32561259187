# The paths the compiler writes into objects (std::source_location, __FILE__, debug info) are
# relative to the source tree, and the build tree's own files (generated sources) are under the
# fixed name build/: the program names no folder of the machine that built it, and two checkouts
# of one commit build the same bytes. The build tree's map comes last, so it wins for a build
# tree inside the source tree with either compiler.
if(CMAKE_C_COMPILER_ID MATCHES "GNU|Clang" OR CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options(
        "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>")
    if(NOT PROJECT_BINARY_DIR STREQUAL PROJECT_SOURCE_DIR)
        add_compile_options(
            "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>")
    endif()
endif()
