#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/handle_command.hpp"
#include "fake_system.hpp"
#include "recording_channel.hpp"
#include "shell/command_handler.hpp"
#include "shell/reply.hpp"

namespace {

shell::CommandRequest request_for(const std::string& name, const test::RecordingChannel& sink) {
    shell::CommandRequest request;
    request.command_name = name;
    request.reply_channel = sink.make(name);
    return request;
}

const shell::CommandHandler program_handler{&native::handle_command,
                                            &native::handle_command_by_value};

struct DispatchCase {
    const char* what;
    std::string name;
    bool handled;
};

class Dispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, AnswersExactlyOnce) {
    const DispatchCase& c = GetParam();
    test::FakeSystem fake;
    fake.processes = {4, 8};
    sysapi::SystemOverride use_fake(fake);
    test::RecordingChannel sink;

    const bool handled = shell::run_command_handler(program_handler, request_for(c.name, sink));

    EXPECT_EQ(handled, c.handled);
    ASSERT_EQ(sink.answers->size(), 1u);
    const test::Answer& answer = sink.answers->front();
    if (c.handled) {
        EXPECT_EQ(answer.kind, shell::ReplyKind::resolve);
        EXPECT_EQ(answer.json.front(), '"');
    } else {
        EXPECT_EQ(answer.kind, shell::ReplyKind::reject);
        EXPECT_EQ(answer.json, shell::json_string("Command " + c.name + " not found"));
        EXPECT_TRUE(fake.log.empty()) << "a declined name ran something";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, Dispatch,
    ::testing::Values(DispatchCase{"ram", "optimize_ram", true},
                      DispatchCase{"junk", "clean_junk_files", true},
                      DispatchCase{"first_letter_upper", "Optimize_ram", false},
                      DispatchCase{"all_upper", "OPTIMIZE_RAM", false},
                      DispatchCase{"trailing_blank", "optimize_ram ", false},
                      DispatchCase{"leading_blank", " optimize_ram", false},
                      DispatchCase{"prefix", "optimize", false},
                      DispatchCase{"near_miss_16_bytes", "clean_junk_filez", false},
                      DispatchCase{"empty", "", false},
                      DispatchCase{"embedded_nul", std::string("optimize_ram\0", 13), false}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

TEST(Dispatch, ArgumentsAreIgnored) {
    test::FakeSystem fake;
    fake.processes = {4, 8};
    sysapi::SystemOverride use_fake(fake);
    test::RecordingChannel plain;
    test::RecordingChannel with_arguments;

    shell::CommandRequest bare = request_for("optimize_ram", plain);
    shell::CommandRequest loaded = request_for("optimize_ram", with_arguments);
    loaded.arguments = shell::JsonValue(nlohmann::json{{"force", true}, {"pid", 1}});

    EXPECT_TRUE(native::handle_command(std::move(bare)));
    EXPECT_TRUE(native::handle_command(std::move(loaded)));
    ASSERT_EQ(plain.answers->size(), 1u);
    ASSERT_EQ(with_arguments.answers->size(), 1u);
    EXPECT_EQ(plain.answers->front().json, with_arguments.answers->front().json);
}

TEST(Dispatch, DeclineReleasesWithoutAnswering) {
    test::RecordingChannel sink;
    EXPECT_FALSE(native::handle_command(request_for("quit", sink)));
    EXPECT_TRUE(sink.answers->empty());
}

TEST(Dispatch, ByValueEntryRunsTheSameCommand) {
    test::FakeSystem fake;
    fake.processes = {4};
    sysapi::SystemOverride use_fake(fake);
    test::RecordingChannel sink;
    const shell::CommandRequest request = request_for("optimize_ram", sink);

    EXPECT_TRUE(native::handle_command_by_value(request));
    ASSERT_EQ(sink.answers->size(), 1u);
    EXPECT_EQ(request.command_name, "optimize_ram") << "the caller's record was touched";
}

// Non-ASCII characters travel as they are, not as \u escapes.
TEST(Dispatch, EachAnswerIsItsCommandsTextAsAJsonString) {
    struct Case {
        const char* name;
        void (*arrange)(test::FakeSystem& fake);
        const char* json;
    };
    const Case cases[] = {
        {"optimize_ram",
         [](test::FakeSystem& fake) {
             fake.processes = {4, 8, 15};
         },
         "\"সফলভাবে 3 টি প্রসেস থেকে অব্যবহৃত মেমোরি (RAM) রিলিজ করা হ\u09DFেছে!\""},
        {"clean_junk_files",
         [](test::FakeSystem& fake) {
             fake.folders[fake.temp] = {"a.tmp", "b.tmp", "locked.tmp"};
             fake.files = {fake.temp + "a.tmp", fake.temp + "b.tmp", fake.temp + "locked.tmp"};
             fake.removal_fails = {fake.temp + "locked.tmp"};
         },
         "\"সফলভাবে 2 টি জাঙ্ক ফাইল/ফোল্ডার ক্লিন করা হ\u09DFেছে! (স্কিপ: 1)\""},
    };
    for (const Case& c : cases) {
        test::FakeSystem fake;
        c.arrange(fake);
        sysapi::SystemOverride use_fake(fake);
        test::RecordingChannel sink;

        ASSERT_TRUE(native::handle_command(request_for(c.name, sink))) << c.name;
        ASSERT_EQ(sink.answers->size(), 1u) << c.name;
        EXPECT_EQ(sink.answers->front().json, c.json) << c.name;
    }
}

}  // namespace
