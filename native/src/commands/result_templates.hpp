#pragma once

#include <string_view>

namespace native {

// The commands' answers as the user reads them. Each {} takes a count.
inline constexpr std::string_view ram_result_template =
    "সফলভাবে {} টি প্রসেস থেকে অব্যবহৃত মেমোরি (RAM) রিলিজ করা হয়েছে!";
inline constexpr std::string_view junk_result_template =
    "সফলভাবে {} টি জাঙ্ক ফাইল/ফোল্ডার ক্লিন করা হয়েছে! (স্কিপ: {})";

}  // namespace native
