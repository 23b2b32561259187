#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace shell {

enum class PackageKind { deb, rpm, appimage, msi, nsis, app, dmg };
struct AllPackageKinds {};
using BundleTargets = std::variant<AllPackageKinds, std::vector<PackageKind>, PackageKind>;

enum class UpdaterCompatibility { v1_compatible };
using UpdaterArtifacts = std::variant<bool, UpdaterCompatibility>;

// Resources to ship: a list of paths, or source path to target path.
using BundleResources = std::variant<std::vector<std::string>, std::map<std::string, std::string>>;

// Source path to target path inside the package.
using ExtraFiles = std::map<std::string, std::string>;

struct FileAssociation {
    std::vector<std::string> extensions;
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::string> mime_type;
};

// How the Windows installer brings the WebView2 runtime.
struct SkipWebViewInstall {};
struct DownloadBootstrapper {
    bool silent = true;
};
struct EmbedBootstrapper {
    bool silent = true;
};
struct OfflineInstaller {
    bool silent = true;
};
struct FixedRuntime {
    std::string path;  // a runtime folder shipped beside the executable
};
using WebViewInstallMode = std::variant<SkipWebViewInstall, DownloadBootstrapper, EmbedBootstrapper,
                                        OfflineInstaller, FixedRuntime>;

struct MsiInstallerSettings {
    std::optional<std::string> template_path;
    std::vector<std::string> languages;
};
struct NsisInstallerSettings {
    std::optional<std::string> template_path;
    std::optional<std::string> installer_icon;
};

struct SignCommandWithArguments {
    std::string command;
    std::vector<std::string> arguments;
};
using SignCommand = std::variant<std::string, SignCommandWithArguments>;

struct WindowsBundleSettings {
    std::optional<std::string> digest_algorithm;
    std::optional<std::string> certificate_thumbprint;
    std::optional<std::string> timestamp_url;
    bool timestamp_protocol = false;
    WebViewInstallMode webview_install_mode = DownloadBootstrapper{true};
    bool allow_downgrades = true;
    std::optional<std::string> webview_fixed_runtime_path;
    std::optional<MsiInstallerSettings> msi;
    std::optional<NsisInstallerSettings> nsis;
    std::optional<SignCommand> sign_command;
};

enum class RpmCompression { gzip, zstd, xz, bzip2, none };

struct RpmSettings {
    std::string release = "1";
    std::uint32_t epoch = 0;
    std::optional<std::vector<std::string>> depends;
    std::optional<std::vector<std::string>> recommends;
    std::optional<std::vector<std::string>> provides;
    std::optional<std::vector<std::string>> conflicts;
    std::optional<std::vector<std::string>> obsoletes;
    std::optional<std::string> desktop_template;
    std::optional<std::string> pre_install_script;
    std::optional<std::string> post_install_script;
    std::optional<std::string> pre_remove_script;
    std::optional<std::string> post_remove_script;
    std::optional<RpmCompression> compression;
    ExtraFiles files;
};

struct DebSettings {
    std::optional<std::vector<std::string>> depends;
    std::optional<std::vector<std::string>> recommends;
    std::optional<std::vector<std::string>> provides;
    std::optional<std::vector<std::string>> conflicts;
    std::optional<std::vector<std::string>> replaces;
    std::optional<std::string> section;
    std::optional<std::string> priority;
    std::optional<std::string> changelog;
    std::optional<std::string> desktop_template;
    std::optional<std::string> pre_install_script;
    std::optional<std::string> post_install_script;
    std::optional<std::string> pre_remove_script;
    std::optional<std::string> post_remove_script;
    ExtraFiles files;
};

struct AppImageSettings {
    ExtraFiles files;
    bool bundle_media_framework = false;
};

struct LinuxBundleSettings {
    RpmSettings rpm;
    DebSettings deb;
    AppImageSettings appimage;
};

struct PixelPosition {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};
struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct DiskImageLayout {
    PixelSize window_size{660, 400};
    PixelPosition app_position{180, 170};
    PixelPosition application_folder_position{480, 170};
    std::optional<PixelPosition> window_position;
    std::optional<std::string> background;
};

struct MacBundleSettings {
    std::string minimum_system_version = "10.13";
    bool hardened_runtime = true;
    DiskImageLayout dmg;
    ExtraFiles files;
    std::optional<std::vector<std::string>> frameworks;
    std::optional<std::string> exception_domain;
    std::optional<std::string> signing_identity;
    std::optional<std::string> provider_short_name;
    std::optional<std::string> bundle_name;
    std::optional<std::string> bundle_version;
    std::optional<std::string> info_plist_text;
    std::optional<std::string> entitlements;
};

struct IosBundleSettings {
    std::string minimum_system_version = "14.0";
    std::optional<std::string> template_path;
    std::optional<std::string> info_plist;
    std::optional<std::vector<std::string>> frameworks;
    std::optional<std::string> development_team;
    std::optional<std::string> bundle_version;
};

struct AndroidBundleSettings {
    std::uint32_t min_sdk_version = 24;
    std::optional<std::uint32_t> version_code;
    bool auto_increment_version_code = false;
    std::optional<std::string> version_name;
};

struct BundleSettings {
    bool active = false;
    BundleTargets targets = AllPackageKinds{};
    UpdaterArtifacts updater_artifacts = false;
    std::optional<std::string> publisher;
    std::optional<std::string> homepage;
    std::vector<std::string> icon_paths;
    std::optional<BundleResources> resources;
    std::optional<std::string> copyright;
    std::optional<std::string> license;
    std::optional<std::string> license_file;
    std::optional<std::string> category;
    std::optional<std::vector<FileAssociation>> file_associations;
    std::optional<std::string> short_description;
    std::optional<std::string> long_description;
    bool use_local_tools = false;
    std::optional<std::vector<std::string>> external_binaries;
    WindowsBundleSettings windows;
    LinuxBundleSettings linux_settings;
    MacBundleSettings macos;
    IosBundleSettings ios;
    AndroidBundleSettings android;
};

}  // namespace shell
