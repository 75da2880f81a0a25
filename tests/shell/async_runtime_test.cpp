#include "shell/async_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>

namespace corvela {
namespace {

TEST(AsyncRuntime, BlockOnGivesTheTasksResult) {
    AsyncRuntime runtime(2);
    EXPECT_EQ(runtime.block_on([] { return 6 * 7; }), 42);
    int ran = 0;
    runtime.block_on([&] { ++ran; });
    EXPECT_EQ(ran, 1);
}

TEST(AsyncRuntime, TasksRunSideBySide) {
    // Each task waits for the other: only two workers running at once can finish.
    AsyncRuntime runtime(2);
    std::latch both(2);
    std::atomic<int> finished{0};
    auto task = [&] {
        both.arrive_and_wait();
        ++finished;
    };
    runtime.spawn(task);
    runtime.block_on(task);
    EXPECT_GE(finished.load(), 1);
}

TEST(AsyncRuntime, TheSharedRunTimeIsOneForTheProcess) {
    EXPECT_EQ(&AsyncRuntime::shared(), &AsyncRuntime::shared());
    EXPECT_EQ(AsyncRuntime::shared().block_on([] { return 1; }), 1);
}

}  // namespace
}  // namespace corvela
