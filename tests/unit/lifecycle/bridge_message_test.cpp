#include <string>

#include <gtest/gtest.h>

#include "bridge_message.hpp"

namespace {

std::string message_with_payload(const std::string& payload) {
    return R"({"cmd":"plugin:event|emit","callback":1,"error":2,"key":"k","payload":)" + payload +
           "}";
}

std::string nested_arrays(std::size_t depth) {
    return "{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// The call a message makes; a message without one fails the test here.
shell::BridgeMessage call_of(
    const sysapi::Result<shell::ParsedBridgeMessage, shell::BridgeMessageError>& parsed) {
    EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error().reason);
    if (!parsed.ok()) {
        return {};
    }
    const auto* call = std::get_if<shell::BridgeMessage>(&parsed.value());
    EXPECT_NE(call, nullptr) << "the message was read as one whose call cannot be made";
    return call != nullptr ? *call : shell::BridgeMessage{};
}

TEST(BridgeMessage, AWellFormedMessageIsReadWhole) {
    auto parsed = shell::parse_bridge_message(
        R"({"cmd":"optimize_ram","callback":3,"error":4,"payload":{"a":1},"key":"k","options":null})");
    const shell::BridgeMessage message = call_of(parsed);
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
    const std::string no_ids = "message has no valid callback ids";
    const std::string no_key = "message has no bridge key";
    struct Case {
        const char* name;
        std::string text;
        std::string reason;
    };
    const Case cases[] = {
        {"not json", "not json", "message is not JSON"},
        {"an array", "[1,2]", "message is not a JSON object"},
        {"a negative callback id", R"({"cmd":"x","callback":-1,"error":2,"key":"k"})", no_ids},
        {"a callback id past 32 bits", R"({"cmd":"x","callback":4294967296,"error":2,"key":"k"})",
         no_ids},
        {"a callback id as text", R"({"cmd":"x","callback":"1","error":2,"key":"k"})", no_ids},
        {"no error id", R"({"cmd":"x","callback":1,"key":"k"})", no_ids},
        {"no error id before a bad call", R"({"cmd":5,"callback":1,"key":"k","payload":[1]})",
         no_ids},
        {"no key", R"({"cmd":"x","callback":1,"error":2})", no_key},
        {"a key that is a number", R"({"cmd":"x","callback":1,"error":2,"key":5})", no_key},
        {"no key before a missing command", R"({"callback":1,"error":2,"payload":null})", no_key},
        {"larger than the bound", oversized,
         "message larger than " + std::to_string(shell::max_bridge_message_bytes) + " bytes"},
    };
    for (const Case& c : cases) {
        auto parsed = shell::parse_bridge_message(c.text);
        ASSERT_FALSE(parsed.ok()) << c.name;
        EXPECT_EQ(parsed.error().reason, c.reason) << c.name;
    }
}

// With its key and both ids read, a message whose call cannot be made is still answered.
TEST(BridgeMessage, AMalformedCallWithItsIdsAndKeyIsKeptForARefusal) {
    const char* no_command = "message has no command name";
    const char* no_object = "message arguments are not an object";
    struct Case {
        const char* name;
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"no command", R"({"callback":7,"error":8,"key":"k"})", no_command},
        {"a command that is a number", R"({"cmd":5,"callback":7,"error":8,"key":"k"})", no_command},
        {"a null command", R"({"cmd":null,"callback":7,"error":8,"key":"k","payload":{}})",
         no_command},
        {"a command in an array before bad arguments",
         R"({"cmd":["x"],"callback":7,"error":8,"key":"k","payload":[1]})", no_command},
        {"arguments in an array", R"({"cmd":"x","callback":7,"error":8,"key":"k","payload":[1]})",
         no_object},
        {"null arguments", R"({"cmd":"x","callback":7,"error":8,"key":"k","payload":null})",
         no_object},
        {"arguments as text", R"({"cmd":"x","callback":7,"error":8,"key":"k","payload":"text"})",
         no_object},
        {"arguments as a number", R"({"cmd":"x","callback":7,"error":8,"key":"k","payload":5})",
         no_object},
        {"arguments as a date's text",
         R"({"cmd":"x","callback":7,"error":8,"key":"k","payload":"2026-12-16T04:00:00.000Z"})",
         no_object},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = shell::parse_bridge_message(c.text);
        ASSERT_TRUE(parsed.ok()) << parsed.error().reason;
        const auto* malformed = std::get_if<shell::MalformedBridgeCall>(&parsed.value());
        ASSERT_NE(malformed, nullptr);
        EXPECT_EQ(malformed->callback_id, 7u);
        EXPECT_EQ(malformed->error_id, 8u);
        EXPECT_EQ(malformed->key, "k");
        EXPECT_EQ(malformed->reason, c.reason);
    }
}

TEST(BridgeMessage, MissingArgumentsAreAnEmptyObject) {
    const auto parsed =
        shell::parse_bridge_message(R"({"cmd":"x","callback":1,"error":2,"key":"k"})");
    EXPECT_EQ(call_of(parsed).payload, nlohmann::json::object());
}

// Whatever reads a message after the parser may walk it recursively, so nothing deeper than
// the bound gets past the parser; brackets inside strings do not count.
TEST(BridgeMessage, NestingDeeperThanTheBoundIsRefusedAtParseTime) {
    const std::size_t outer = 2;  // the message object and the payload object
    const std::size_t inner = shell::max_bridge_message_depth - outer;
    EXPECT_TRUE(shell::parse_bridge_message(message_with_payload(nested_arrays(inner))).ok());
    const auto deep = shell::parse_bridge_message(message_with_payload(nested_arrays(inner + 1)));
    ASSERT_FALSE(deep.ok());
    EXPECT_NE(deep.error().reason.find("nested deeper"), std::string::npos);
    const auto huge = shell::parse_bridge_message(message_with_payload(nested_arrays(150000)));
    EXPECT_FALSE(huge.ok());
    const std::string brackets_in_text(100000, '[');
    EXPECT_TRUE(
        shell::parse_bridge_message(message_with_payload("{\"t\":\"" + brackets_in_text + "\"}"))
            .ok());
}

TEST(BridgeMessage, ATextWithANulIsRefusedNotCut) {
    using namespace std::string_literals;
    const std::string cases[] = {
        R"({"cmd":"x","callback":1,"error":2,"key":"k"})"s + '\0' + "trailing",
        R"({"cmd":"x)"s + '\0' + R"(y","callback":1,"error":2,"key":"k"})",
    };
    for (const std::string& text : cases) {
        const auto parsed = shell::parse_bridge_message(text);
        ASSERT_FALSE(parsed.ok());
        EXPECT_NE(parsed.error().reason.find("NUL"), std::string::npos);
    }
    // An escaped NUL is data, as JSON has it.
    const auto escaped =
        shell::parse_bridge_message(R"({"cmd":"x\u0000y","callback":1,"error":2,"key":"k"})");
    EXPECT_EQ(call_of(escaped).command, "x"s + '\0' + "y");
}

TEST(BridgeMessage, ALoneSurrogateIsReadAsTheReplacementCharacter) {
    struct Case {
        const char* escaped;
        const char* decoded;
    };
    const Case cases[] = {
        {R"(/a/\ud800.txt)", "/a/\xEF\xBF\xBD.txt"},
        {R"(\udc00)", "\xEF\xBF\xBD"},
        {R"(\uD83D\uDE00)", "\xF0\x9F\x98\x80"},
        {R"(\ud83d\ud83d\ude00)", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {R"(\ud800\u0041)",
         "\xEF\xBF\xBD"
         "A"},
        {R"(\\ud800)", R"(\ud800)"},
        {R"(x\ud800)", "x\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        const auto parsed = shell::parse_bridge_message(
            message_with_payload(std::string(R"({"path":")") + c.escaped + "\"}"));
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(call_of(parsed).payload.value("path", ""), c.decoded);
    }
}

TEST(BridgeMessage, TheLengthIsCheckedBeforeTheTextIsCopied) {
    EXPECT_TRUE(shell::check_bridge_message_length(shell::max_bridge_message_bytes).ok());
    EXPECT_FALSE(shell::check_bridge_message_length(shell::max_bridge_message_bytes + 1).ok());
    EXPECT_FALSE(shell::check_bridge_message_length(std::size_t{256} << 20).ok());
}

}  // namespace
