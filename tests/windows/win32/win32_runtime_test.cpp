#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "sysapi/named_thread.hpp"
#include "sysapi/out_of_memory.hpp"
#include "sysapi/standard_error.hpp"
#include "sysapi/system_error_text.hpp"
#include "sysapi/utf16.hpp"
#include "win32_handle.hpp"

namespace {

using sysapi::win32::KernelHandle;

// The standard-error handle swapped for the test's own, and put back after it.
class StandardErrorSwap {
  public:
    explicit StandardErrorSwap(HANDLE replacement) : previous_(::GetStdHandle(STD_ERROR_HANDLE)) {
        ::SetStdHandle(STD_ERROR_HANDLE, replacement);
    }
    ~StandardErrorSwap() { ::SetStdHandle(STD_ERROR_HANDLE, previous_); }
    StandardErrorSwap(const StandardErrorSwap&) = delete;
    StandardErrorSwap& operator=(const StandardErrorSwap&) = delete;

  private:
    HANDLE previous_;
};

struct SeenOnThread {
    std::uintptr_t reservation = 0;
    std::string description;
    bool other_thread = false;
};

std::string description_of_current_thread() {
    using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    auto get_description = reinterpret_cast<GetDescription>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    PWSTR description = nullptr;
    if (get_description == nullptr || FAILED(get_description(::GetCurrentThread(), &description))) {
        return "(none)";
    }
    std::string text =
        sysapi::utf8_from_utf16<wchar_t>(description, sysapi::IllFormedText::keep_surrogates);
    ::LocalFree(description);
    return text;
}

TEST(Win32NamedThread, RunsOnceWithItsReservationAndDescription) {
    const DWORD caller = ::GetCurrentThreadId();
    SeenOnThread seen;
    int runs = 0;
    auto thread = sysapi::spawn_named_thread(
        sysapi::ThreadSettings{"a thread with a long name of more than fifteen bytes", 8u << 20},
        [&] {
            ++runs;
            ULONG_PTR low = 0;
            ULONG_PTR high = 0;
            ::GetCurrentThreadStackLimits(&low, &high);
            seen.reservation = high - low;
            seen.description = description_of_current_thread();
            seen.other_thread = ::GetCurrentThreadId() != caller;
        });
    ASSERT_TRUE(thread);
    EXPECT_TRUE(std::move(thread.value()).join());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seen.reservation, 8u << 20);
    EXPECT_EQ(seen.description, "a thread with a long name of more than fifteen bytes");
    EXPECT_TRUE(seen.other_thread);
}

TEST(Win32NamedThread, AReservationTheSystemRefusesIsAnErrorAndTheWorkNeverRuns) {
    bool ran = false;
    auto thread = sysapi::spawn_named_thread(
        sysapi::ThreadSettings{"too large", std::numeric_limits<std::size_t>::max() / 2},
        [&ran] { ran = true; });
    ASSERT_FALSE(thread);
    EXPECT_EQ(thread.error().call, "CreateThread");
    EXPECT_NE(thread.error().code, 0u);
    EXPECT_FALSE(ran);
}

TEST(Win32StandardError, WritesTheWholeTextToTheHandle) {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, 1 << 16));
    KernelHandle reader(read_end);
    KernelHandle writer(write_end);
    const std::string text = "জাঙ্ক line\n" + std::string(5000, 'x');
    {
        StandardErrorSwap swap(writer.get());
        EXPECT_TRUE(sysapi::write_standard_error(text));
    }
    writer.reset();
    std::string read_back;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(reader.get(), buffer, sizeof buffer, &got, nullptr) && got != 0) {
        read_back.append(buffer, got);
    }
    EXPECT_EQ(read_back, text);
}

TEST(Win32StandardError, IsSkippedWithoutErrorWhenTheProcessHasNone) {
    for (HANDLE none : {HANDLE{nullptr}, INVALID_HANDLE_VALUE}) {
        StandardErrorSwap swap(none);
        EXPECT_TRUE(sysapi::write_standard_error("nobody reads this\n"));
    }
}

TEST(Win32SystemErrorText, IsTheSystemsOwnWordsWithoutALineEnd) {
    const std::string text = sysapi::system_error_text(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.back(), '\r');
    EXPECT_TRUE(sysapi::system_error_text(0xDEADBEEF).empty());
}

// How the system ends a process that asked for the fail-fast service.
bool ended_by_fail_fast(int status) {
    return static_cast<DWORD>(status) == STATUS_STACK_BUFFER_OVERRUN;
}

TEST(Win32OutOfMemoryDeathTest, WritesTheSizeThenFailsFastWithoutUnwinding) {
    EXPECT_EXIT(
        {
            try {
                sysapi::end_out_of_memory(123456789);
            } catch (...) {
            }
            std::exit(3);
        },
        ended_by_fail_fast, "memory allocation of 123456789 bytes failed");
}

}  // namespace
