# The page assets and the bridge scripts, packed at build time into library page_assets.
set(page_asset_files
    ${PROJECT_SOURCE_DIR}/ui/script.js
    ${PROJECT_SOURCE_DIR}/ui/index.html
    ${PROJECT_SOURCE_DIR}/ui/style.css)
set(bridge_script_sources
    ${CMAKE_CURRENT_SOURCE_DIR}/js/script_bridge.js
    ${CMAKE_CURRENT_SOURCE_DIR}/js/logging_bridge.js)
set(page_assets_source ${QUORVANE_GENERATED_DIR}/page_assets.cpp)

add_custom_command(
    OUTPUT ${page_assets_source}
    COMMAND page_packer --output ${page_assets_source}
            --asset /script.js=${PROJECT_SOURCE_DIR}/ui/script.js
            --asset /index.html=${PROJECT_SOURCE_DIR}/ui/index.html
            --asset /style.css=${PROJECT_SOURCE_DIR}/ui/style.css
            --script-hash /script.js
            --bridge-script ${CMAKE_CURRENT_SOURCE_DIR}/js/script_bridge.js
            --bridge-script ${CMAKE_CURRENT_SOURCE_DIR}/js/logging_bridge.js
    DEPENDS page_packer ${page_asset_files} ${bridge_script_sources}
    COMMENT "Packing the page assets and the bridge scripts"
    VERBATIM)

add_library(page_assets STATIC ${page_assets_source})
target_link_libraries(page_assets PUBLIC shell_core)
