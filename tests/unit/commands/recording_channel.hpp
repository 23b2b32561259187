#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/reply_channel.hpp"

namespace test {

struct Answer {
    shell::ReplyKind kind;
    std::string json;
};

// A reply channel whose every delivered answer is kept for the test to read.
struct RecordingChannel {
    std::shared_ptr<std::vector<Answer>> answers = std::make_shared<std::vector<Answer>>();

    shell::ReplyChannel make(const std::string& name) const {
        auto sink = answers;
        shell::ReplyChannel channel;
        channel.command_name = name;
        channel.responder = std::make_shared<shell::Responder>(
            [sink](shell::ReplyKind kind, const std::string& json) {
                sink->push_back({kind, json});
            });
        return channel;
    }
};

}  // namespace test
