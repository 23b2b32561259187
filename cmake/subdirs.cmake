# Adds every direct sub-folder of the current source folder that has a CMakeLists.txt,
# in name order, so each area of the tree owns its own build rules.
function(quorvane_add_child_dirs)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
           AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# One ctest entry per test case, labelled with its tier; further arguments go to
# gtest_discover_tests (a TEST_PREFIX, say).
function(quorvane_gtest target label)
    gtest_discover_tests(${target} ${ARGN} PROPERTIES LABELS ${label} DISCOVERY_TIMEOUT 60)
endfunction()
