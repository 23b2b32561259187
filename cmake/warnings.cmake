# Warnings on everywhere, generated code included. They are errors in development and CI builds;
# a user's optimised build does not fail on a compiler's false warning.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$")
    set(quorvane_default_werror OFF)
else()
    set(quorvane_default_werror ON)
endif()
option(QUORVANE_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" ${quorvane_default_werror})

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
    if(QUORVANE_WARNINGS_AS_ERRORS)
        add_compile_options(-Werror)
    endif()
endif()
