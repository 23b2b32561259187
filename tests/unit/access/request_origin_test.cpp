#include <gtest/gtest.h>

#include "shell/request_origin.hpp"

namespace {

struct OriginCase {
    const char* url;
    bool local;
};

TEST(RequestOrigin, LocalOnlyForThePageServerAndItsProtocols) {
    shell::LocalOriginRules rules;
    rules.page_host = "quorvane.localhost";
    rules.custom_protocols = {"assets"};
    const OriginCase cases[] = {
        {"http://quorvane.localhost/index.html", true},
        {"https://quorvane.localhost/index.html", true},
        {"http://quorvane.localhost:8080/", true},
        {"http://assets.localhost/x.png", true},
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
}

}  // namespace
