#include <gtest/gtest.h>

#include "shell/request_origin.hpp"

namespace {

struct OriginCase {
    const char* url;
    bool local;
};

shell::LocalOriginRules page_server_rules() {
    shell::LocalOriginRules rules;
    rules.page_host = "quorvane.localhost";
    rules.custom_protocols = {"assets"};
    return rules;
}

TEST(RequestOrigin, LocalOnlyForThePageServerAndItsProtocols) {
    const shell::LocalOriginRules rules = page_server_rules();
    const OriginCase cases[] = {
        {"http://quorvane.localhost/index.html", true},
        {"https://quorvane.localhost/index.html", true},
        {"http://quorvane.localhost", true},
        {"http://quorvane.localhost:80/", true},
        {"https://quorvane.localhost:443/", true},
        {"HTTP://Quorvane.Localhost/index.html", true},
        {"http://assets.localhost/x.png", true},
        {"http://quorvane.localhost:8080/", false},
        {"http://quorvane.localhost:18431/index.html", false},
        {"https://quorvane.localhost:80/", false},
        {"http://quorvane.localhost:/", true},
        {"http://quorvane.localhost:x/", false},
        {"http://assets.localhost:8080/x.png", false},
        {"http://user@quorvane.localhost/", false},
        {"http://quorvane.localhost@127.0.0.1/", false},
        {"http://127.0.0.1:18431/", false},
        {"http://other.localhost/", false},
        {"http://quorvane.localhost.example.com/", false},
        {"https://example.com/index.html", false},
        {"ftp://quorvane.localhost/", false},
        {"quorvane.localhost/index.html", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const shell::RequestOrigin origin = shell::classify_request_origin(c.url, rules);
        EXPECT_EQ(std::holds_alternative<shell::LocalOrigin>(origin), c.local) << c.url;
        if (!c.local) {
            EXPECT_EQ(std::get<shell::RemoteOrigin>(origin).url, c.url);
        }
    }
}

TEST(RequestOrigin, TheBaseUrlCountsWithItsPort) {
    shell::LocalOriginRules rules;
    rules.page_host = "quorvane.localhost";
    rules.base_url = "http://127.0.0.1:1430/";
    EXPECT_TRUE(std::holds_alternative<shell::LocalOrigin>(
        shell::classify_request_origin("http://127.0.0.1:1430/page", rules)));
    EXPECT_FALSE(std::holds_alternative<shell::LocalOrigin>(
        shell::classify_request_origin("http://127.0.0.1:1431/page", rules)));
    EXPECT_FALSE(std::holds_alternative<shell::LocalOrigin>(
        shell::classify_request_origin("http://127.0.0.1/page", rules)));
}

// The rule a backend's navigation check and start-script filter ask: only the application's
// own documents, here as the GTK web view addresses the page server through its own scheme.
TEST(RequestOrigin, OnlyTheApplicationsOwnPagesMayBeShown) {
    shell::LocalOriginRules rules;
    rules.page_scheme = "quorvane";
    rules.page_host = "localhost";
    const OriginCase cases[] = {
        {"quorvane://localhost/index.html", true},
        {"quorvane://localhost/", true},
        {"quorvane://localhost", true},
        {"quorvane://LOCALHOST/index.html?x#y", true},
        {"quorvane://localhost:80/index.html", false},
        {"quorvane://localhost:1/index.html", false},
        {"https://localhost/index.html", false},
        {"http://quorvane.localhost/index.html", false},
        {"http://quorvane.localhost:18431/", false},
        {"http://127.0.0.1:18431/attack.html", false},
        {"about:blank", false},
        {"data:text/html,<script>1</script>", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"quorvane://evil@localhost/", false},
        {"quorvane://localhost.evil/", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell::is_app_page_url(c.url, rules), c.local) << c.url;
        EXPECT_EQ(shell::is_page_server_url(c.url, rules), c.local) << c.url;
    }
}

TEST(RequestOrigin, AnAddressPageSourceAddsExactlyItsOrigin) {
    shell::LocalOriginRules rules = page_server_rules();
    rules.base_url = "http://127.0.0.1:1430/app/";
    EXPECT_TRUE(shell::is_app_page_url("http://127.0.0.1:1430/other", rules));
    EXPECT_TRUE(shell::is_app_page_url("http://quorvane.localhost/index.html", rules));
    EXPECT_FALSE(shell::is_app_page_url("http://127.0.0.1:1431/app/", rules));
    EXPECT_FALSE(shell::is_app_page_url("https://127.0.0.1:1430/app/", rules));
    EXPECT_FALSE(shell::is_page_server_url("http://127.0.0.1:1430/app/", rules));
    // A custom protocol's origin is local for requests but is no page of the application.
    EXPECT_FALSE(shell::is_app_page_url("http://assets.localhost/x.png", rules));
}

}  // namespace
