#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "builtin_groups.hpp"
#include "fake_platform.hpp"

namespace {

using nlohmann::json;

struct Pages {
    FakePlatform platform;
    shell::BuiltinGroups groups{shell::AppFacts{}, platform};
    std::shared_ptr<FakePage> main = std::make_shared<FakePage>(FakePage{"main"});
    std::shared_ptr<FakePage> about = std::make_shared<FakePage>(FakePage{"about"});

    Answer run(const std::shared_ptr<FakePage>& page, std::string_view command, json arguments) {
        auto answer = std::make_shared<Answer>();
        EXPECT_TRUE(
            groups.run("event", command,
                       page_request(std::string(command), std::move(arguments), page, answer)))
            << command;
        EXPECT_EQ(answer->count, 1) << command;
        return *answer;
    }

    std::uint32_t listen(const std::shared_ptr<FakePage>& page, const char* event,
                         std::uint32_t handler) {
        Answer answer = run(page, "listen", {{"event", event}, {"handler", handler}});
        EXPECT_EQ(answer.kind, shell::ReplyKind::resolve);
        return answer.value.get<std::uint32_t>();
    }

    std::vector<std::string> delivered_to() const {
        std::vector<std::string> pages;
        for (const auto& delivery : platform.delivered) {
            pages.push_back(delivery.page + ":" + std::to_string(delivery.handler));
        }
        return pages;
    }
};

TEST(PageEvents, AnEmitCallsEveryListenerOfTheEventWithItsIdAndThePayload) {
    Pages pages;
    const std::uint32_t first = pages.listen(pages.main, "scan-done", 11);
    const std::uint32_t second = pages.listen(pages.about, "scan-done", 12);
    pages.listen(pages.about, "other", 13);
    EXPECT_NE(first, second);

    Answer emitted = pages.run(pages.main, "emit", {{"event", "scan-done"}, {"payload", {1, "২"}}});
    EXPECT_EQ(emitted.kind, shell::ReplyKind::resolve);
    EXPECT_EQ(emitted.value, nullptr);
    EXPECT_EQ(pages.delivered_to(), (std::vector<std::string>{"main:11", "about:12"}));
    EXPECT_EQ(pages.platform.delivered[0].event,
              (json{{"event", "scan-done"}, {"id", first}, {"payload", {1, "২"}}}));
    EXPECT_EQ(pages.platform.delivered[1].event["id"], second);
}

TEST(PageEvents, EmitToReachesOnlyTheTargetGivenAsALabelOrAnObject) {
    for (const json& target :
         {json("about"), json{{"kind", "WebviewWindow"}, {"label", "about"}}}) {
        Pages pages;
        pages.listen(pages.main, "tick", 1);
        pages.listen(pages.about, "tick", 2);
        pages.run(pages.main, "emit_to", {{"event", "tick"}, {"target", target}});
        EXPECT_EQ(pages.delivered_to(), std::vector<std::string>{"about:2"}) << target;
    }
}

TEST(PageEvents, AClosedPageIsNotCalled) {
    Pages pages;
    pages.listen(pages.main, "tick", 1);
    pages.listen(pages.about, "tick", 2);
    pages.about->open = false;
    pages.run(pages.main, "emit", {{"event", "tick"}});
    EXPECT_EQ(pages.delivered_to(), std::vector<std::string>{"main:1"});

    pages.platform.delivered.clear();
    pages.main.reset();  // the page's last handle goes: the listener stays, unreachable
    pages.run(pages.about, "emit", {{"event", "tick"}});
    EXPECT_TRUE(pages.platform.delivered.empty());
}

TEST(PageEvents, UnlistenEndsOnlyThatListenOfThatEvent) {
    Pages pages;
    const std::uint32_t kept = pages.listen(pages.main, "tick", 1);
    const std::uint32_t ended = pages.listen(pages.main, "tick", 2);
    pages.run(pages.main, "unlisten", {{"event", "other"}, {"eventId", kept}});
    pages.run(pages.main, "unlisten", {{"event", "tick"}, {"eventId", ended}});
    pages.run(pages.main, "emit", {{"event", "tick"}});
    EXPECT_EQ(pages.delivered_to(), std::vector<std::string>{"main:1"});
}

TEST(PageEvents, MalformedArgumentsAreRefusedByName) {
    struct Case {
        const char* command;
        json arguments;
        const char* refusal;
    };
    const Case cases[] = {
        {"listen", {{"handler", 1}}, "invalid args for command listen"},
        {"listen", {{"event", ""}, {"handler", 1}}, "invalid args for command listen"},
        {"listen", {{"event", "tick"}}, "invalid args for command listen"},
        {"listen", {{"event", "tick"}, {"handler", -1}}, "invalid args for command listen"},
        {"listen",
         {{"event", "tick"}, {"handler", 4294967296u}},
         "invalid args for command listen"},
        {"listen", {{"event", "tick"}, {"handler", "1"}}, "invalid args for command listen"},
        {"unlisten", {{"event", "tick"}}, "invalid args for command unlisten"},
        {"emit", {{"payload", 1}}, "invalid args for command emit"},
        {"emit_to", {{"event", 5}}, "invalid args for command emit_to"},
    };
    for (const Case& c : cases) {
        Pages pages;
        Answer answer = pages.run(pages.main, c.command, c.arguments);
        EXPECT_EQ(answer.kind, shell::ReplyKind::reject) << c.command << " " << c.arguments;
        EXPECT_EQ(answer.value, c.refusal) << c.command << " " << c.arguments;
    }
}

TEST(PageEvents, AClosePageIsToldOnlyWhenItListensForIt) {
    Pages pages;
    shell::PageEvents& events = pages.groups.page_events();
    EXPECT_FALSE(events.announce_close_request("main"));
    EXPECT_TRUE(pages.platform.delivered.empty());

    pages.listen(pages.main, std::string(shell::close_requested_event).c_str(), 5);
    EXPECT_FALSE(events.announce_close_request("about")) << "another page's window";
    EXPECT_TRUE(events.announce_close_request("main"));
    EXPECT_EQ(pages.delivered_to(), std::vector<std::string>{"main:5"});
    EXPECT_EQ(pages.platform.delivered[0].event["payload"], nullptr);

    pages.main->open = false;
    EXPECT_FALSE(events.announce_close_request("main")) << "a closed page decides nothing";
}

TEST(PageEvents, TheCallbackScriptCarriesTheEventOnlyAsAnEscapedString) {
    const std::string script =
        shell::event_callback_script(42, R"({"payload":"\");alert(1);//</script>"})");
    EXPECT_EQ(
        script,
        R"(window.__QUORVANE__.core.runCallback(42, JSON.parse("{\"payload\":\"\\\");alert(1);//</script>\"}"));)");
}

}  // namespace
