#include <csignal>
#include <cstddef>
#include <new>

#include <gtest/gtest.h>

namespace {

TEST(OutOfMemoryDeathTest, AFailedAllocationNamesItsSizeAndAbortsWithoutUnwinding) {
    constexpr std::size_t huge = std::size_t{1} << 62;
    EXPECT_EXIT(
        {
            try {
                void* block = ::operator new(huge);
                ::operator delete(block);
            } catch (...) {
                // Reaching here would mean the failure unwound.
                std::_Exit(3);
            }
        },
        testing::KilledBySignal(SIGABRT), "memory allocation of 4611686018427387904 bytes failed");
}

}  // namespace
