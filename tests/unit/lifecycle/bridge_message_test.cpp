#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "shell/bridge_message.hpp"

namespace {

TEST(BridgeMessage, AWellFormedMessageIsReadWhole) {
    auto parsed = shell::parse_bridge_message(
        R"({"cmd":"optimize_ram","callback":3,"error":4,"payload":{"a":1},"key":"k","options":null})");
    ASSERT_TRUE(std::holds_alternative<shell::BridgeMessage>(parsed));
    const auto& message = std::get<shell::BridgeMessage>(parsed);
    EXPECT_EQ(message.command, "optimize_ram");
    EXPECT_EQ(message.callback_id, 3u);
    EXPECT_EQ(message.error_id, 4u);
    EXPECT_EQ(message.payload, (nlohmann::json{{"a", 1}}));
    EXPECT_EQ(message.key, "k");
}

TEST(BridgeMessage, MalformedMessagesAreDroppedWithAReason) {
    const std::string oversized = R"({"cmd":")" +
                                  std::string(shell::max_bridge_message_bytes, 'x') +
                                  R"(","callback":1,"error":2,"key":"k"})";
    const std::string cases[] = {
        "not json",
        "[1,2]",
        R"({"callback":1,"error":2,"key":"k"})",
        R"({"cmd":5,"callback":1,"error":2,"key":"k"})",
        R"({"cmd":"x","callback":-1,"error":2,"key":"k"})",
        R"({"cmd":"x","callback":4294967296,"error":2,"key":"k"})",
        R"({"cmd":"x","callback":"1","error":2,"key":"k"})",
        R"({"cmd":"x","callback":1,"key":"k"})",
        R"({"cmd":"x","callback":1,"error":2})",
        R"({"cmd":"x","callback":1,"error":2,"key":"k","payload":[1]})",
        oversized,
    };
    for (const std::string& text : cases) {
        auto parsed = shell::parse_bridge_message(text);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << text.substr(0, 80);
        EXPECT_FALSE(std::get<std::string>(parsed).empty());
    }
}

TEST(BridgeMessage, MissingArgumentsAreAnEmptyObject) {
    auto parsed = shell::parse_bridge_message(R"({"cmd":"x","callback":1,"error":2,"key":"k"})");
    ASSERT_TRUE(std::holds_alternative<shell::BridgeMessage>(parsed));
    EXPECT_EQ(std::get<shell::BridgeMessage>(parsed).payload, nlohmann::json::object());
}

}  // namespace
