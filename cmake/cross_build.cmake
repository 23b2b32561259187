# What the Windows cross build takes from the host. The main build's windows tier configures
# this tree with cmake/mingw-w64.cmake and passes the paths of its build-time tools, which run
# here as they do there, and the folders it restored the SDK and the decoder's source into.
foreach(tool IN ITEMS page_packer context_gen icon_maker)
    string(TOUPPER QUORVANE_HOST_${tool} tool_path)
    if(NOT ${tool_path} OR NOT EXISTS ${${tool_path}})
        message(FATAL_ERROR "the Windows cross build runs the host's ${tool}: "
                            "pass its path as -D${tool_path}=…")
    endif()
    add_executable(${tool} IMPORTED)
    set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${${tool_path}})
endforeach()

# The JSON library is header-only: its headers serve both compilers, but the host's include
# folder must not be searched whole by the cross compiler, so only its own folder is linked in.
find_path(QUORVANE_HOST_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
          REQUIRED)
set(host_json_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_json_headers})
file(CREATE_LINK ${QUORVANE_HOST_JSON_INCLUDE}/nlohmann ${host_json_headers}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${host_json_headers})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

# The WebView2 SDK: the Windows backend compiles against it, the program ships its loader.
include(${CMAKE_CURRENT_LIST_DIR}/webview2_sdk.cmake)
