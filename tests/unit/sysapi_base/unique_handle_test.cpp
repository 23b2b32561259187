#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "sysapi/unique_handle.hpp"

namespace {

// Every value the owners below gave to their Close, in order.
std::vector<int> closed;

void record_close(int value) {
    closed.push_back(value);
}

int no_descriptor() {
    return -1;
}

// -1 means none, as for file descriptors; 0 is a value like any other.
using Owner = sysapi::UniqueHandle<int, &record_close, -1>;
using OwnerOfComputedEmpty = sysapi::UniqueHandle<int, &record_close, &no_descriptor>;

void close_watching_owner(int value);
using WatchedOwner = sysapi::UniqueHandle<int, &close_watching_owner, &no_descriptor>;

// The owner that close_watching_owner looks at while it runs, and what it found there each time.
const WatchedOwner* watched = nullptr;
std::vector<int> held_while_closing;

void close_watching_owner(int value) {
    record_close(value);
    held_while_closing.push_back(watched->get());
}

class UniqueHandle : public testing::Test {
  protected:
    void SetUp() override { closed.clear(); }
};

TEST_F(UniqueHandle, ClosesItsValueOnceWhenItGoes) {
    {
        const Owner owner(0);
        EXPECT_TRUE(owner);
        EXPECT_EQ(owner.get(), 0);
    }
    EXPECT_EQ(closed, std::vector<int>{0});
}

TEST_F(UniqueHandle, AnEmptyOwnerClosesNothing) {
    {
        const Owner by_default;
        const Owner given_none(-1);
        const OwnerOfComputedEmpty computed;
        EXPECT_FALSE(by_default);
        EXPECT_FALSE(given_none);
        EXPECT_FALSE(computed);
        EXPECT_EQ(computed.get(), -1);
    }
    EXPECT_TRUE(closed.empty());
}

TEST_F(UniqueHandle, AMoveHandsTheValueOverAndClosesWhatTheTargetHeld) {
    {
        Owner first(3);
        Owner second(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(second.get(), 3);
        Owner third(4);
        third = std::move(second);
        EXPECT_EQ(closed, std::vector<int>{4});
        EXPECT_EQ(third.get(), 3);
    }
    EXPECT_EQ(closed, (std::vector<int>{4, 3}));
}

TEST_F(UniqueHandle, ReleaseGivesTheValueUpWithoutClosingIt) {
    {
        Owner owner(5);
        EXPECT_EQ(owner.release(), 5);
        EXPECT_FALSE(owner);
    }
    EXPECT_TRUE(closed.empty());
}

TEST_F(UniqueHandle, ResetClosesTheOldValueAndKeepsTheNewOne) {
    {
        OwnerOfComputedEmpty owner(6);
        owner.reset(7);
        EXPECT_EQ(closed, std::vector<int>{6});
        EXPECT_EQ(owner.get(), 7);
        owner.reset();
        EXPECT_EQ(closed, (std::vector<int>{6, 7}));
        EXPECT_FALSE(owner);
    }
    EXPECT_EQ(closed, (std::vector<int>{6, 7}));
}

// A Close that reaches its owner again, as the tray's window procedure does while its window
// is destroyed, finds the new value there already, never the value being closed.
TEST_F(UniqueHandle, TheNewValueIsHeldBeforeTheOldOneIsClosed) {
    held_while_closing.clear();
    {
        WatchedOwner owner(8);
        watched = &owner;
        owner.reset(9);
        EXPECT_EQ(held_while_closing, std::vector<int>{9});
        owner.reset();
        EXPECT_EQ(held_while_closing, (std::vector<int>{9, -1}));
        owner.reset(10);
    }
    EXPECT_EQ(closed, (std::vector<int>{8, 9, 10}));
    EXPECT_EQ(held_while_closing, (std::vector<int>{9, -1, -1})) << "closed as the owner went";
    watched = nullptr;
}

}  // namespace
