/*
 * Checks the application context that build_app_context produces from a small asset table: the
 * main window, identity, security, build and bundle settings, icons, page assets and bridge
 * scripts. The fixture builds one context for the whole suite in SetUpTestSuite and deletes it in
 * TearDownTestSuite, so every test reads the same instance through context() and window(). Several
 * checks compare data pointers rather than contents, to show that the context refers to the very
 * arrays it was given instead of holding copies. The last test covers expect_success, which turns
 * a failed parse or pattern compilation into a shell::FatalStop exception.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <type_traits>

#include "context/build_app_context.hpp"
#include "context/expect_success.hpp"
#include "shell/bridge_scripts.hpp"
#include "shell/fatal_stop.hpp"
#include "shell/window_icon.hpp"

namespace {

// These are constexpr namespace-scope arrays, so their addresses stay fixed for the whole run.
// IconsAssetsAndBridgeScripts relies on that when it compares them with what the context holds.
constexpr std::array<std::uint8_t, 3> page_bytes{1, 2, 3};
constexpr std::array<shell::AssetEntry, 1> page_entries{
    shell::AssetEntry{"/index.html", page_bytes}};
constexpr std::array<shell::ScriptHash, 1> page_hash{
    shell::ScriptHash{shell::ScriptHashKind::script, "'sha256-x'"}};

// Builds an asset table over the constant arrays above. IconsAssetsAndBridgeScripts reads the seed
// of 7 back unchanged to show the table reached the context intact.
shell::AssetTable sample_assets() {
    shell::AssetTable table;
    table.asset_map.entries = page_entries;
    table.asset_map.seed = 7;
    table.global_hashes = page_hash;
    return table;
}

class AppContextTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Built once per suite. context_ is null before this runs and again after teardown, so
        // context() and window() may only be called from tests of this fixture.
        context_ = new shell::AppContext(native::build_app_context(sample_assets()));
    }
    static void TearDownTestSuite() {
        delete context_;
        context_ = nullptr;
    }
    static const shell::AppContext& context() { return *context_; }
    // Takes front() without checking for emptiness. HoldsExactlyTheOneMainWindow asserts that
    // exactly one window exists, and every other use of window() depends on that holding.
    static const shell::WindowSettings& window() { return context_->settings.windows.front(); }

  private:
    static shell::AppContext* context_;
};

// The static pointer needs this out-of-class definition. It stays null until SetUpTestSuite
// assigns it.
shell::AppContext* AppContextTest::context_ = nullptr;

TEST_F(AppContextTest, HoldsExactlyTheOneMainWindow) {
    ASSERT_EQ(context().settings.windows.size(), 1u);
    const auto& w = window();
    EXPECT_EQ(w.label, "main");
    EXPECT_TRUE(w.create);
    EXPECT_EQ(w.url, shell::PageReference(shell::AppPage{"index.html"}));
    // Compile-time checks. If width or height became another type, the build would fail, rather
    // than the comparisons with 800.0 and 600.0 quietly converting.
    static_assert(std::is_same_v<decltype(shell::WindowSettings::width), double>);
    static_assert(std::is_same_v<decltype(shell::WindowSettings::height), double>);
    EXPECT_EQ(w.width, 800.0);
    EXPECT_EQ(w.height, 600.0);
    EXPECT_FALSE(w.center);
    EXPECT_FALSE(w.x.has_value());
    EXPECT_FALSE(w.y.has_value());
    EXPECT_EQ(w.title, "Quorvane");
    EXPECT_EQ(w.titleBarStyle, shell::TitleBarStyle::plain);
    EXPECT_EQ(w.scrollBarStyle, shell::ScrollBarStyle::default_style);
}

// Pairs a flag's printable name with a pointer to its bool member in WindowSettings and its
// expected value. This lets one loop check all 29 flags and still say which one failed.
struct FlagMember {
    const char* name;
    bool shell::WindowSettings::*member;
    bool value;
};

TEST_F(AppContextTest, WindowFlagsHoldTheirValues) {
    const FlagMember flags[] = {
        {"dragDropEnabled", &shell::WindowSettings::dragDropEnabled, true},
        {"center", &shell::WindowSettings::center, false},
        {"resizable", &shell::WindowSettings::resizable, true},
        {"maximizable", &shell::WindowSettings::maximizable, true},
        {"minimizable", &shell::WindowSettings::minimizable, true},
        {"closable", &shell::WindowSettings::closable, true},
        {"fullscreen", &shell::WindowSettings::fullscreen, false},
        {"focus", &shell::WindowSettings::focus, true},
        {"focusable", &shell::WindowSettings::focusable, true},
        {"transparent", &shell::WindowSettings::transparent, false},
        {"maximized", &shell::WindowSettings::maximized, false},
        {"visible", &shell::WindowSettings::visible, true},
        {"decorations", &shell::WindowSettings::decorations, true},
        {"alwaysOnBottom", &shell::WindowSettings::alwaysOnBottom, false},
        {"alwaysOnTop", &shell::WindowSettings::alwaysOnTop, false},
        {"visibleOnAllWorkspaces", &shell::WindowSettings::visibleOnAllWorkspaces, false},
        {"contentProtected", &shell::WindowSettings::contentProtected, false},
        {"skipTaskbar", &shell::WindowSettings::skipTaskbar, false},
        {"hiddenTitle", &shell::WindowSettings::hiddenTitle, false},
        {"acceptFirstMouse", &shell::WindowSettings::acceptFirstMouse, false},
        {"shadow", &shell::WindowSettings::shadow, true},
        {"incognito", &shell::WindowSettings::incognito, false},
        {"zoomHotkeysEnabled", &shell::WindowSettings::zoomHotkeysEnabled, false},
        {"browserExtensionsEnabled", &shell::WindowSettings::browserExtensionsEnabled, false},
        {"useHttpsScheme", &shell::WindowSettings::useHttpsScheme, false},
        {"javascriptDisabled", &shell::WindowSettings::javascriptDisabled, false},
        {"allowLinkPreview", &shell::WindowSettings::allowLinkPreview, true},
        {"disableInputAccessoryView", &shell::WindowSettings::disableInputAccessoryView, false},
        {"generalAutofillEnabled", &shell::WindowSettings::generalAutofillEnabled, true},
    };
    for (const auto& flag : flags) {
        // window().*flag.member reads the flag through the member pointer. Streaming flag.name
        // labels any failure with the flag it concerns.
        EXPECT_EQ(window().*flag.member, flag.value) << flag.name;
    }
}

TEST_F(AppContextTest, WindowOptionalMembersAreAbsent) {
    const auto& w = window();
    // has_value() is evaluated for every optional while the array is built, so the loop below only
    // reports the results by name.
    const std::pair<const char*, bool> present[] = {
        {"userAgent", w.userAgent.has_value()},
        {"minWidth", w.minWidth.has_value()},
        {"minHeight", w.minHeight.has_value()},
        {"maxWidth", w.maxWidth.has_value()},
        {"maxHeight", w.maxHeight.has_value()},
        {"preventOverflow", w.preventOverflow.has_value()},
        {"windowClassname", w.windowClassname.has_value()},
        {"theme", w.theme.has_value()},
        {"trafficLightPosition", w.trafficLightPosition.has_value()},
        {"tabbingIdentifier", w.tabbingIdentifier.has_value()},
        {"additionalBrowserArgs", w.additionalBrowserArgs.has_value()},
        {"windowEffects", w.windowEffects.has_value()},
        {"parent", w.parent.has_value()},
        {"proxyUrl", w.proxyUrl.has_value()},
        {"devtools", w.devtools.has_value()},
        {"backgroundColor", w.backgroundColor.has_value()},
        {"backgroundThrottling", w.backgroundThrottling.has_value()},
        {"dataDirectory", w.dataDirectory.has_value()},
        {"dataStoreIdentifier", w.dataStoreIdentifier.has_value()},
        {"activityName", w.activityName.has_value()},
        {"createdByActivityName", w.createdByActivityName.has_value()},
        {"requestedBySceneIdentifier", w.requestedBySceneIdentifier.has_value()},
    };
    for (const auto& [name, has_value] : present) {
        EXPECT_FALSE(has_value) << name;
    }
}

TEST_F(AppContextTest, IdentityAndApplicationSettings) {
    const auto& settings = context().settings;
    ASSERT_TRUE(settings.product_name.has_value());
    EXPECT_EQ(*settings.product_name, "quorvane");
    ASSERT_TRUE(settings.version.has_value());
    EXPECT_EQ(*settings.version, "0.1.0");
    EXPECT_EQ(settings.identifier, "com.brenvik.quorvane");
    EXPECT_FALSE(settings.tray.has_value());
    EXPECT_FALSE(settings.macos_private_api);
    EXPECT_TRUE(settings.with_global_bridge);
    EXPECT_FALSE(settings.enable_crash_reporting);
    EXPECT_FALSE(settings.main_binary_name.has_value());
    EXPECT_FALSE(settings.schema.has_value());

    const auto& identity = context().identity;
    EXPECT_EQ(identity.name, *settings.product_name);
    // The text is equal but the buffers differ, so identity.name holds its own string rather than
    // viewing product_name's storage.
    EXPECT_NE(identity.name.data(), settings.product_name->data());
    // The two trailing members are compared as empty, so the version carries nothing beyond 0.1.0.
    EXPECT_EQ(identity.version, (shell::Version{0, 1, 0, {}, {}}));
    EXPECT_EQ(identity.authors, "you");
    EXPECT_EQ(identity.build_package_name, "app");
    // A substring search, so the test tolerates any description wording that still contains the
    // product's display name.
    EXPECT_NE(identity.description.find("Quorvane"), std::string_view::npos);

    // The window's title is the display name, a text of its own beside the product name.
    EXPECT_NE(window().title, *settings.product_name);
}

TEST_F(AppContextTest, SecurityBuildBundleAndPluginSettings) {
    const auto& security = context().settings.security;
    EXPECT_FALSE(security.content_policy.has_value());
    EXPECT_FALSE(security.dev_content_policy.has_value());
    EXPECT_FALSE(security.freeze_object_prototype);
    // std::get throws std::bad_variant_access if the variant holds another alternative. gtest then
    // fails the test, so this line also checks that a bool is stored.
    EXPECT_EQ(std::get<bool>(security.policy_edit_lock), false);
    EXPECT_FALSE(security.asset_protocol.enabled);
    // The same std::get check applies here: the scope must hold AllowedPaths, and its allow list
    // must be empty.
    EXPECT_TRUE(std::get<shell::AllowedPaths>(security.asset_protocol.scope).allow.empty());
    EXPECT_TRUE(std::holds_alternative<shell::BrownfieldPattern>(security.bridge_pattern));
    EXPECT_TRUE(security.inline_capabilities.empty());
    EXPECT_FALSE(security.response_headers.has_value());

    const auto& build = context().settings.build;
    ASSERT_TRUE(build.page_source.has_value());
    // std::get requires the page source to be a folder and not another PageSource alternative.
    EXPECT_EQ(std::get<shell::PageSourceFolder>(*build.page_source).path, "../ui");
    EXPECT_FALSE(build.dev_server_url.has_value());
    EXPECT_FALSE(build.runner_command.has_value());
    EXPECT_FALSE(build.before_build_hook.has_value());
    EXPECT_FALSE(build.strip_ungranted_commands);
    EXPECT_TRUE(build.extra_watch_folders.empty());

    const auto& bundle = context().settings.bundle;
    EXPECT_TRUE(bundle.active);
    EXPECT_TRUE(std::holds_alternative<shell::AllPackageKinds>(bundle.targets));
    EXPECT_EQ(std::get<bool>(bundle.updater_artifacts), false);
    // The vector comparison is order-sensitive, so the same icon paths in a different order would
    // fail.
    const std::vector<std::string> icons = {"icons/32x32.png", "icons/128x128.png",
                                            "icons/128x128@2x.png", "icons/icon.icns",
                                            "icons/icon.ico"};
    EXPECT_EQ(bundle.icon_paths, icons);
    const auto& install =
        std::get<shell::DownloadBootstrapper>(bundle.windows.webview_install_mode);
    EXPECT_TRUE(install.silent);
    EXPECT_TRUE(bundle.windows.allow_downgrades);
    EXPECT_EQ(bundle.linux_settings.rpm.release, "1");
    EXPECT_EQ(bundle.linux_settings.rpm.epoch, 0u);
    EXPECT_EQ(bundle.macos.minimum_system_version, "10.13");
    EXPECT_TRUE(bundle.macos.hardened_runtime);
    EXPECT_EQ(bundle.macos.dmg.window_size.width, 660u);
    EXPECT_EQ(bundle.macos.dmg.application_folder_position.x, 480u);
    EXPECT_EQ(bundle.ios.minimum_system_version, "14.0");
    EXPECT_EQ(bundle.android.min_sdk_version, 24u);
    EXPECT_FALSE(bundle.android.version_code.has_value());

    EXPECT_TRUE(context().settings.plugins.empty());
}

TEST_F(AppContextTest, IconsAssetsAndBridgeScripts) {
    EXPECT_FALSE(context().application_icon.has_value());
    EXPECT_FALSE(context().tray_icon.has_value());
    ASSERT_TRUE(context().window_icon.has_value());
    const shell::IconImage& icon = *context().window_icon;
    EXPECT_EQ(icon.width(), 16u);
    EXPECT_EQ(icon.height(), 16u);
    // is_borrowed, together with the data() comparison two lines down, shows the icon views
    // window_icon_pixels' storage rather than a copy of its 1024 bytes.
    EXPECT_TRUE(icon.is_borrowed());
    EXPECT_EQ(icon.pixels().size(), 1024u);
    EXPECT_EQ(icon.pixels().data(), shell::window_icon_pixels().data());

    const shell::AssetTable& assets = context().page_assets;
    // These pointer comparisons show the context still refers to page_entries and page_hash from
    // sample_assets. That is why those arrays have static storage.
    EXPECT_EQ(assets.asset_map.entries.data(), page_entries.data());
    EXPECT_EQ(assets.asset_map.entries.size(), 1u);
    EXPECT_EQ(assets.asset_map.seed, 7u);
    EXPECT_EQ(assets.global_hashes.data(), page_hash.data());

    // Both bridge scripts must be the exact strings that bridge_scripts() returns, compared by
    // address and not by text.
    const auto scripts = shell::bridge_scripts();
    ASSERT_EQ(context().bridge_scripts.size(), 2u);
    EXPECT_EQ(context().bridge_scripts[0].data(), scripts[0].data());
    EXPECT_EQ(context().bridge_scripts[1].data(), scripts[1].data());
}

// expect_success unwraps a result. On an error it throws FatalStop, whose message is a fixed
// prefix followed by the error text. Here the error is the version parser's complaint that "0.1"
// has no '.' after its minor number.
TEST(ContextBuilder, AFailedParseOrPatternIsTheFatalStop) {
    try {
        native::expect_success(shell::parse_version("0.1"));
        // This is reached only if expect_success returned, which means the error result was
        // wrongly accepted.
        FAIL() << "no fatal stop";
    } catch (const shell::FatalStop& stop) {
        EXPECT_TRUE(stop.message().starts_with("a result taken as successful held an error: "));
        EXPECT_NE(stop.message().find("expected '.' after the minor number"), std::string::npos);
    }
    // "main[" leaves a bracket unclosed, so compilation fails and expect_success throws. "main"
    // compiles, and its pattern keeps the source text.
    EXPECT_THROW(native::expect_success(shell::compile_window_pattern("main[")), shell::FatalStop);
    EXPECT_EQ(native::expect_success(shell::compile_window_pattern("main")).text(), "main");
}

}  // namespace
