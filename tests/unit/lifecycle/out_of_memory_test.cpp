#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "sysapi/out_of_memory.hpp"

namespace {

constexpr std::size_t max_size = std::numeric_limits<std::size_t>::max();

void* volatile sink = nullptr;  // keeps the allocation from being optimised away

// Asks for the block and ends with status 3 if the failure unwound or a block came back.
void allocate_expecting_the_end(std::size_t size, std::size_t alignment) {
    try {
        void* block = alignment == 0 ? ::operator new(size)
                                     : ::operator new(size, std::align_val_t(alignment));
        sink = block;
    } catch (...) {
    }
    std::_Exit(3);
}

struct UnallocatableCase {
    const char* name;
    std::size_t size;
    std::size_t alignment;  // 0: the ordinary form
};

class OutOfMemoryDeathTest : public testing::TestWithParam<UnallocatableCase> {};

TEST_P(OutOfMemoryDeathTest, NamesTheSizeAndAbortsWithoutUnwinding) {
    const UnallocatableCase c = GetParam();
    EXPECT_EXIT(allocate_expecting_the_end(c.size, c.alignment), testing::KilledBySignal(SIGABRT),
                "memory allocation of " + std::to_string(c.size) + " bytes failed");
}

// The aligned sizes are those whose rounding up would wrap around to a small block.
INSTANTIATE_TEST_SUITE_P(Sizes, OutOfMemoryDeathTest,
                         testing::Values(UnallocatableCase{"Huge", std::size_t{1} << 62, 0},
                                         UnallocatableCase{"HugeAligned", std::size_t{1} << 62, 64},
                                         UnallocatableCase{"WrapsAt64", max_size - 8, 64},
                                         UnallocatableCase{"LargestAt64", max_size, 64},
                                         UnallocatableCase{"WrapsAt4096", max_size - 4095, 4096}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(AlignedAllocation, GivesBlocksOnTheAlignmentThatCanBeWrittenWholeAndReleased) {
    for (std::size_t alignment : {std::size_t{32}, std::size_t{64}, std::size_t{4096}}) {
        for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{100}, alignment}) {
            void* block = ::operator new(size, std::align_val_t(alignment));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment, 0u);
            std::fill_n(static_cast<unsigned char*>(block), size, 0xA5);
            ::operator delete(block, std::align_val_t(alignment));
        }
    }
}

TEST(OutOfMemoryLine, IsCutToTheBufferAndAllocatesNothing) {
    char line[80];
    const std::size_t length = sysapi::format_out_of_memory_line(max_size, line, sizeof line);
    EXPECT_EQ(std::string(line, length),
              "memory allocation of 18446744073709551615 bytes failed\n");
    char small[10];
    EXPECT_EQ(sysapi::format_out_of_memory_line(0, small, sizeof small), sizeof small);
    EXPECT_EQ(std::string(small, sizeof small), "memory all");
}

}  // namespace
