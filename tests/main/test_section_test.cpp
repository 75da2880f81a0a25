/*
 * Tests is_test_page_path, which decides from a URL path alone whether a page lies inside a mock
 * test, and the watcher cycle that keeps a shared flag in step with the current page.
 * ScriptedPages feeds the watcher a queue of addresses and read errors and logs each read and
 * sleep. That lets the last test check both the flag after every cycle and the sleep-then-read
 * order.
 */
#include "main/test_section.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

namespace corvela {
namespace {

TEST(TestSection, TestPageRuleOnPaths) {
    struct Case {
        const char* path;
        bool in_test;
    };
    // The cases pin the text rules: section names and "review" match case-sensitively and without
    // percent-decoding, a section with no id is not a test page, and a plain lowercase review
    // segment takes the page out of the test.
    const Case cases[] = {
        {"/mock/reading/42", true},
        {"/mock/full/42/", true},
        {"/mock/speaking/42/part-2", true},
        {"/mock/listening/42/review", false},
        {"/mock/writing", false},
        {"/mock/writing/42/part-1/extra", false},
        {"/mock/Reading/42", false},
        {"/mock//reading/42", false},
        {"/mock/full//4", true},
        {"/practice/reading/42", false},
        {"/", false},
        {"", false},
        // Every section, and nothing that merely resembles one.
        {"/mock/listening/7", true},
        {"/mock/writing/7", true},
        {"/mock/reading/", false},
        {"/mock/readings/42", false},
        {"/mock/full/42/Review", true},
        {"/mock/full/42/review/", false},
        {"/mock/reading//review", false},
        {"/mock/reading//", false},
        {"//mock/reading/42//", true},
        {"mock/reading/42", true},
        {"/Mock/reading/42", false},
        {"/mock/%72eading/42", false},
        {"/mock/reading/42/%72eview", true},
        {"/mock/reading/ ", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_test_page_path(c.path), c.in_test) << c.path;
    }
}

TEST(TestSection, DecidesOnTheParsedPathWhateverTheHostQueryOrFragment) {
    struct Case {
        const char* address;
        bool in_test;
    };
    // Only the parsed pathname counts: another host still matches, dot segments are resolved first
    // so x/../review ends in review, and a test path inside the query is ignored.
    const Case cases[] = {
        {"https://quorlen.com/mock/full/42?step=3#q5", true},
        {"https://www.quorlen.com/mock/reading/42", true},
        {"https://evil.test/mock/reading/42", true},
        {"https://quorlen.com/mock/reading/42/x/../review", false},
        {"https://quorlen.com/mock/./reading/42", true},
        {"https://quorlen.com/mock/listening/42/review?x=/mock/reading/1", false},
        {"about:blank", false},
    };
    for (const auto& c : cases) {
        const auto url = Url::parse(c.address);
        ASSERT_TRUE(url.has_value()) << c.address;
        EXPECT_EQ(is_test_page_path(url->pathname()), c.in_test) << c.address;
    }
}

// Drives the watcher with a script of page addresses and failed reads.
struct ScriptedPages {
    // Each read pops the next scripted result, so a test supplies one entry per cycle.
    std::deque<Result<Url>> reads;
    std::vector<std::string> log;

    // The first function is the watcher's read and the second its sleep; the sleep only logs, so
    // cycles run without waiting.
    TestSectionWatch watch() {
        return {[this]() -> Result<Url> {
                    log.push_back("read");
                    Result<Url> next = reads.front();
                    reads.pop_front();
                    return next;
                },
                [this](std::chrono::milliseconds pause) {
                    log.push_back("sleep " + std::to_string(pause.count()));
                }};
    }
};

// Used only on addresses that parse, so the result is dereferenced directly.
Result<Url> address(const char* text) {
    return *Url::parse(text);
}

TEST(TestSection, WatcherSleepsFirstThenFollowsThePageAndKeepsItsValueOnFailedReads) {
    ScriptedPages pages;
    pages.reads = {address("https://quorlen.com/mock/reading/42"), Err("the event loop is busy"),
                   address("https://quorlen.com/mock/reading/42/review"),
                   Err("the web view is gone"), address("https://quorlen.com/mock/full/1/part-2")};
    const auto watch = pages.watch();
    std::atomic<bool> in_test{false};
    // Trace: reading/42 sets true, the busy error keeps true, review sets false, the gone error
    // keeps false, full/1/part-2 sets true.
    const bool expected[] = {true, true, false, false, true};
    for (bool value : expected) {
        watch_test_section_cycle(watch, in_test);
        EXPECT_EQ(in_test.load(), value);
    }
    // Every cycle sleeps 500 ms before it reads, including the first.
    const std::vector<std::string> order = {"sleep 500", "read", "sleep 500", "read",
                                            "sleep 500", "read", "sleep 500", "read",
                                            "sleep 500", "read"};
    EXPECT_EQ(pages.log, order);
}

}  // namespace
}  // namespace corvela
