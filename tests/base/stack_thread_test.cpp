/*
 * Checks that run_on_thread_with_stack runs its body on a thread other than the caller's, with
 * exactly the requested stack size and thread name, and that a stack size the system refuses comes
 * back as an error before the body ever runs.
 */
#include "base/stack_thread.h"

#include <pthread.h>

#include <gtest/gtest.h>

namespace corvela {
namespace {

TEST(StackThread, RunsTheBodyOnAThreadWithTheRequestedStack) {
    constexpr std::size_t kStack = 8 * 1024 * 1024;
    std::size_t seen_stack = 0;
    pthread_t seen_thread{};
    char seen_name[16] = "";
    auto status = run_on_thread_with_stack(kStack, "stack-test", [&] {
        seen_thread = pthread_self();
        // Thread names on Linux are limited to 16 bytes including the terminator, which is why the
        // buffer has 16 bytes. "stack-test" fits.
        pthread_getname_np(pthread_self(), seen_name, sizeof seen_name);
        pthread_attr_t attributes;
        // An ASSERT inside the lambda returns only from the lambda, so a failure here leaves
        // seen_stack at 0 and the stack check below fails.
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
        pthread_attr_getstacksize(&attributes, &seen_stack);
        pthread_attr_destroy(&attributes);
    });
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_FALSE(pthread_equal(seen_thread, pthread_self()));
    EXPECT_EQ(seen_stack, kStack);
    EXPECT_STREQ(seen_name, "stack-test");
}

TEST(StackThread, ReportsAStackTheSystemRefuses) {
    bool ran = false;
    // The system rejects a one-byte stack, and the error text carries the errno value (22,
    // EINVAL).
    auto status = run_on_thread_with_stack(1, "stack-test", [&] { ran = true; });
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Invalid argument (os error 22)");
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace corvela
