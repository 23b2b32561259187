/*
 * Lets tests drive the fake while it runs. poll runs through every at a 40 ms interval, takes the
 * lines newly appended to commands.jsonl in the hook folder and parses each as a JSON array of
 * strings: tag, verb, then arguments. Each command acts on the fake's switches, the held
 * controller request or the current controller's webview. Results are reported as events carrying
 * the tag, so a test can match answers to commands. Reading resumes at a saved offset, and an
 * unfinished last line waits in pending until its newline arrives.
 */
#include "hook_commands.hpp"

#include <windows.h>

#include <string>
#include <vector>

#include "environment.hpp"
#include "event_log.hpp"
#include "failing_calls.hpp"
#include "message_window.hpp"
#include "text.hpp"

namespace webview_fake {

namespace {

constexpr unsigned poll_interval_ms = 40;

// Everything of the commands file read so far; only whole lines are acted on.
std::string pending;
// The number of bytes consumed so far. The file is reopened on each poll and read from here.
LONGLONG read_offset = 0;

std::vector<std::string> new_lines() {
    std::vector<std::string> lines;
    const std::wstring path = hook_folder() + L"\\commands.jsonl";
    // The share flags let the test keep writing to, or deleting, the file while it is open here.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Until the test creates the file, there are no commands.
    if (file == INVALID_HANDLE_VALUE) {
        return lines;
    }
    LARGE_INTEGER at;
    at.QuadPart = read_offset;
    // If the seek fails, nothing is read on this poll and the offset stays put.
    if (SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) {
        char chunk[4096];
        DWORD got = 0;
        while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) {
            pending.append(chunk, got);
            read_offset += got;
        }
    }
    CloseHandle(file);
    std::size_t end;
    // Splits at each newline. For example, pending "a\nb" yields a and keeps b for a later poll.
    while ((end = pending.find('\n')) != std::string::npos) {
        lines.push_back(pending.substr(0, end));
        pending.erase(0, end + 1);
    }
    return lines;
}

// A missing argument reads as an empty string, so short commands fall back to their defaults.
std::string argument(const std::vector<std::string>& command, std::size_t index) {
    return index < command.size() ? command[index] : std::string();
}

void run(const std::vector<std::string>& command) {
    const std::string tag = argument(command, 0);
    const std::string verb = argument(command, 1);
    const std::wstring first = wide(argument(command, 2));
    if (verb == "ping") {
        EventLine("pong").text("tag", tag).write();
        return;
    }
    if (verb == "fail") {
        const std::string call = argument(command, 2);
        // Anything but "off", including a missing fourth element, turns failing on.
        const bool failing = argument(command, 3) != "off";
        set_call_failing(call, failing);
        EventLine("failing").text("tag", tag).text("call", call).flag("on", failing).write();
        return;
    }
    if (verb == "release_controller") {
        const std::string code = argument(command, 2);
        // Base 0 accepts hex. For example, "0x80004005" becomes E_FAIL, and an empty code means
        // S_OK. Text that is not a number throws, and poll catches it.
        const auto result = static_cast<HRESULT>(code.empty() ? 0 : std::stoul(code, nullptr, 0));
        const bool held = release_held_controller(result);
        EventLine("controller_released").text("tag", tag).flag("held", held).write();
        return;
    }
    // The verbs above need no controller. From here on one is required, except state, which
    // reports null.
    Controller* controller = current_controller();
    if (verb == "state") {
        EventLine("state")
            .text("tag", tag)
            .json("controller", controller != nullptr ? controller->describe() : "null")
            .write();
        return;
    }
    if (controller == nullptr) {
        EventLine("no_controller").text("tag", tag).text("verb", verb).write();
        return;
    }
    WebView& webview = controller->webview();
    if (verb == "web_message") {
        webview.deliver_web_message(first, argument(command, 3), tag);
    } else if (verb == "navigate") {
        // A fourth element of "user" marks the navigation as user-initiated.
        webview.navigate(first, "page", argument(command, 3) == "user", tag);
    } else if (verb == "frame_navigate") {
        webview.navigate_frame(first, tag);
    } else if (verb == "new_window") {
        webview.request_new_window(first, tag);
    } else if (verb == "request") {
        const std::string context = argument(command, 3);
        // The context is given as the enum's number, and a missing context means a document
        // request. std::stoi throws on text that is not a number.
        const auto kind = context.empty()
                              ? COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT
                              : static_cast<COREWEBVIEW2_WEB_RESOURCE_CONTEXT>(std::stoi(context));
        const std::string source = argument(command, 4);
        const auto source_kind =
            source.empty()
                ? COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT
                : static_cast<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS>(std::stoul(source));
        const std::wstring uri = first;
        webview.request_resource(uri, kind, source_kind,
                                 [tag, uri](bool filtered, const std::string& response) {
                                     EventLine("response")
                                         .text("tag", tag)
                                         .text("uri", uri)
                                         .flag("filtered", filtered)
                                         .json("response", response)
                                         .write();
                                 });
    } else {
        EventLine("bad_command").text("tag", tag).text("verb", verb).write();
    }
}

void poll() {
    for (const std::string& line : new_lines()) {
        auto command = json_string_array(line);
        // A command needs at least a tag and a verb.
        if (!command || command->size() < 2) {
            EventLine("bad_command").text("line", line).write();
            continue;
        }
        // std::stoi and std::stoul throw on bad numbers. Catching here turns that into a
        // bad_command event and the next lines still run.
        try {
            run(*command);
        } catch (const std::exception& failure) {
            EventLine("bad_command").text("line", line).text("error", failure.what()).write();
        }
    }
}

}  // namespace

void start_hook_commands() {
    // The started flag ensures polling begins only once, and it never begins when hooks are off.
    static bool started = false;
    if (started || hook_folder().empty()) {
        return;
    }
    started = true;
    every(poll_interval_ms, poll);
}

}  // namespace webview_fake
