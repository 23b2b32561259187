# The default window icon. The icon maker renders the emblem's 16 x 16 pixels into a source
# file, and from the same drawing the application's icon files into the build tree, where a
# unit test compares them with the committed native/icons/; `update_icons` rewrites those.
set(window_icon_source ${QUORVANE_GENERATED_DIR}/window_icon_pixels.cpp)
set(rendered_icons_dir ${QUORVANE_GENERATED_DIR}/icons)
set(icon_file_names 16x16.png 32x32.png 48x48.png 64x64.png 128x128.png 256x256.png
                    128x128@2x.png icon.ico icon.icns)
list(TRANSFORM icon_file_names PREPEND ${rendered_icons_dir}/ OUTPUT_VARIABLE rendered_icons)

add_custom_command(
    OUTPUT ${window_icon_source} ${rendered_icons}
    COMMAND icon_maker --source ${window_icon_source} --icons ${rendered_icons_dir}
    DEPENDS icon_maker
    COMMENT "Rendering the emblem"
    VERBATIM)

add_library(window_icon STATIC ${window_icon_source})
target_include_directories(window_icon PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)

add_custom_target(update_icons
    COMMAND icon_maker --icons ${PROJECT_SOURCE_DIR}/native/icons
    DEPENDS icon_maker
    COMMENT "Rendering the emblem into native/icons"
    VERBATIM)
