# The WebView2 SDK, restored at configure time from its NuGet package with the dotnet CLI into
# the build tree; nothing of it is committed. The client's own configuration decides where the
# package comes from. Defines the INTERFACE target webview2_sdk and the variables
# QUORVANE_WEBVIEW2_INCLUDE_DIR and QUORVANE_WEBVIEW2_LOADER_DLL.
#
# QUORVANE_WEBVIEW2_PACKAGES may name a folder restored before (the main build passes its own to
# the Windows cross build), so one configure step fetches the package once.
set(QUORVANE_WEBVIEW2_VERSION 1.0.2903.40)
set(webview2_package Microsoft.Web.WebView2)

set(QUORVANE_WEBVIEW2_PACKAGES ${CMAKE_BINARY_DIR}/nuget-packages
    CACHE PATH "Folder the NuGet packages of the build are restored into")

string(TOLOWER ${webview2_package} webview2_package_folder)
set(webview2_root
    ${QUORVANE_WEBVIEW2_PACKAGES}/${webview2_package_folder}/${QUORVANE_WEBVIEW2_VERSION})
set(QUORVANE_WEBVIEW2_INCLUDE_DIR ${webview2_root}/build/native/include)
set(QUORVANE_WEBVIEW2_LOADER_DLL ${webview2_root}/build/native/x64/WebView2Loader.dll)

function(quorvane_restore_webview2_sdk)
    find_program(QUORVANE_DOTNET dotnet)
    if(NOT QUORVANE_DOTNET)
        message(FATAL_ERROR "the dotnet CLI is needed to fetch the NuGet package "
                            "${webview2_package} ${QUORVANE_WEBVIEW2_VERSION}")
    endif()
    # A throw-away project whose only purpose is the package reference.
    set(project_dir ${CMAKE_BINARY_DIR}/webview2-restore)
    file(MAKE_DIRECTORY ${project_dir})
    file(WRITE ${project_dir}/restore.csproj
         "<Project Sdk=\"Microsoft.NET.Sdk\">\n"
         "  <PropertyGroup>\n"
         "    <TargetFramework>net10.0</TargetFramework>\n"
         "  </PropertyGroup>\n"
         "  <ItemGroup>\n"
         "    <PackageReference Include=\"${webview2_package}\" "
         "Version=\"${QUORVANE_WEBVIEW2_VERSION}\" />\n"
         "  </ItemGroup>\n"
         "</Project>\n")
    message(STATUS "Restoring ${webview2_package} ${QUORVANE_WEBVIEW2_VERSION} with the dotnet CLI")
    execute_process(
        COMMAND ${QUORVANE_DOTNET} restore ${project_dir}/restore.csproj
                --packages ${QUORVANE_WEBVIEW2_PACKAGES} --nologo
        WORKING_DIRECTORY ${project_dir}
        RESULT_VARIABLE restore_status
        OUTPUT_VARIABLE restore_output
        ERROR_VARIABLE restore_output)
    if(NOT restore_status EQUAL 0)
        message(FATAL_ERROR "could not fetch the NuGet package ${webview2_package} "
                            "${QUORVANE_WEBVIEW2_VERSION} with the dotnet CLI:\n${restore_output}")
    endif()
endfunction()

if(NOT EXISTS ${QUORVANE_WEBVIEW2_INCLUDE_DIR}/WebView2.h
   OR NOT EXISTS ${QUORVANE_WEBVIEW2_LOADER_DLL})
    quorvane_restore_webview2_sdk()
endif()
foreach(needed ${QUORVANE_WEBVIEW2_INCLUDE_DIR}/WebView2.h ${QUORVANE_WEBVIEW2_LOADER_DLL})
    if(NOT EXISTS ${needed})
        message(FATAL_ERROR "the NuGet package ${webview2_package} ${QUORVANE_WEBVIEW2_VERSION} "
                            "was restored without ${needed}")
    endif()
endforeach()

if(NOT TARGET webview2_sdk)
    add_library(webview2_sdk INTERFACE)
    # A system folder: the SDK's headers carry MSVC pragmas that warnings-as-errors would refuse.
    target_include_directories(webview2_sdk SYSTEM INTERFACE ${QUORVANE_WEBVIEW2_INCLUDE_DIR})
    target_include_directories(webview2_sdk INTERFACE
                               ${PROJECT_SOURCE_DIR}/shell/src/win32/compat)
endif()
