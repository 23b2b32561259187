#include <gtest/gtest.h>

#include "bridge_init_script.hpp"
#include "window_url.hpp"

namespace {

constexpr const char* server_base = "quorvane://localhost/";

TEST(WindowUrl, FollowsTheKindOfThePageSource) {
    struct Case {
        shell::PageReference page;
        std::optional<shell::PageSource> source;
        const char* url;
    };
    const Case cases[] = {
        {shell::AppPage{"index.html"}, shell::PageSourceFolder{"../ui"},
         "quorvane://localhost/index.html"},
        {shell::AppPage{"/index.html"}, std::nullopt, "quorvane://localhost/index.html"},
        {shell::AppPage{"index.html"}, shell::PageSourceFiles{{"a.html"}},
         "quorvane://localhost/index.html"},
        {shell::AppPage{"index.html"}, shell::PageSourceUrl{"http://127.0.0.1:1430/"},
         "http://127.0.0.1:1430/index.html"},
        {shell::AppPage{"index.html"}, shell::PageSourceUrl{"http://127.0.0.1:1430"},
         "http://127.0.0.1:1430/index.html"},
        {shell::AppPage{"index.html"}, shell::PageSourceUrl{"http://dev.test/app/start?x#y"},
         "http://dev.test/app/index.html"},
        {shell::AppPage{"/index.html"}, shell::PageSourceUrl{"http://dev.test/app/"},
         "http://dev.test/index.html"},
        {shell::ExternalUrl{"https://example.com/"}, shell::PageSourceFolder{"../ui"},
         "https://example.com/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shell::resolve_window_url(c.page, c.source, server_base), c.url) << c.url;
    }
}

TEST(InitialisationScript, TheSettingsShapeItsSections) {
    shell::SecuritySettings security;
    const std::string plain =
        shell::make_initialisation_script(security, "(function(){})", "k\"ey", "quorvane");
    EXPECT_EQ(plain,
              "(function(){})(\"k\\\"ey\", \"quorvane\", {\"bytes\":1048576,\"depth\":128}, "
              "{\"pattern\":\"brownfield\"});\n");

    security.freeze_object_prototype = true;
    security.bridge_pattern = shell::IsolationPattern{"iso\"lation"};
    const std::string changed =
        shell::make_initialisation_script(security, "(function(){})", "key", "quorvane");
    const std::string freeze = "Object.freeze(Object.prototype);\n";
    ASSERT_NE(changed.find(freeze), std::string::npos);
    EXPECT_LT(changed.find(freeze), changed.find("(function(){})"));
    EXPECT_NE(changed.find(R"({"options":{"dir":"iso\"lation"},"pattern":"isolation"})"),
              std::string::npos);
    EXPECT_EQ(shell::bridge_pattern_announcement(shell::BrownfieldPattern{}),
              R"({"pattern":"brownfield"})");
}

}  // namespace
