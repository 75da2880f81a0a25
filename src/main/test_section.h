#pragma once
// Knowing whether a mock test is open: the test-page rule on a page's path, and the
// watcher that keeps `in_test` in step with the main web view's page.

#include <chrono>
#include <functional>
#include <string_view>

#include "base/result.h"
#include "base/url.h"
#include "main/shared_flag.h"

namespace corvela {

// How often the watcher reads the page's address.
inline constexpr std::chrono::milliseconds kTestSectionPollInterval{500};

// True for /mock/<section>/<any> and /mock/<section>/<any>/<anything but "review">, where
// <section> is full, reading, writing, speaking or listening. Whole segments, byte for
// byte, nothing decoded; leading and trailing slashes are ignored.
bool is_test_page_path(std::string_view path);

// What the watcher needs from the outside world, injectable so tests can drive it.
struct TestSectionWatch {
    // The main web view's current address (waits for the event loop when called from a
    // worker), or an error when it cannot be read or parsed.
    std::function<Result<Url>()> current_url;
    std::function<void(std::chrono::milliseconds)> sleep;
};

// One cycle: sleep, read the address, store whether it is a test page. A failed read
// stores nothing, so the flag keeps its last value.
void watch_test_section_cycle(const TestSectionWatch& watch, std::atomic<bool>& in_test);

// The watcher thread's body: cycles until the process ends. `in_test` has no other writer.
[[noreturn]] void watch_test_section(TestSectionWatch watch, SharedFlag in_test);

}  // namespace corvela
