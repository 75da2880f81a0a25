/*
 * Polls the main web view's address on a worker thread every kTestSectionPollInterval and stores
 * in the shared flag whether its path is a mock-test page. The update prompt reads that flag
 * before asking and again after the answer. Path matching splits on slashes and compares whole
 * segments to the fixed constants above.
 */
#include "main/test_section.h"

#include <algorithm>
#include <array>
#include <vector>

namespace corvela {
namespace {

constexpr std::string_view kSectionRoot = "mock";
constexpr std::string_view kReviewMarker = "review";
constexpr std::array<std::string_view, 5> kTestSections = {"full", "reading", "writing", "speaking",
                                                           "listening"};

std::vector<std::string_view> split_segments(std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    std::vector<std::string_view> segments;
    for (;;) {
        const auto slash = path.find('/');
        segments.push_back(path.substr(0, slash));
        // The last piece is pushed before the check, so an empty path yields one empty segment. An
        // inner "//" yields an empty segment too: "mock//full/x" gives four segments and fails at
        // the section check.
        if (slash == std::string_view::npos) return segments;
        path.remove_prefix(slash + 1);
    }
}

}  // namespace

bool is_test_page_path(std::string_view path) {
    const auto segments = split_segments(path);
    if (segments.size() != 3 && segments.size() != 4) return false;
    if (segments[0] != kSectionRoot) return false;
    if (std::find(kTestSections.begin(), kTestSections.end(), segments[1]) == kTestSections.end()) {
        return false;
    }
    // A fourth segment is accepted only when it is not the review marker: /mock/reading/7/review
    // is false, while /mock/reading/7/answers is true.
    return segments.size() == 3 || segments[3] != kReviewMarker;
}

void watch_test_section_cycle(const TestSectionWatch& watch, std::atomic<bool>& in_test) {
    watch.sleep(kTestSectionPollInterval);
    const auto page = watch.current_url();
    if (!page) return;
    in_test.store(is_test_page_path(page->pathname()), std::memory_order_relaxed);
}

void watch_test_section(TestSectionWatch watch, SharedFlag in_test) {
    for (;;) watch_test_section_cycle(watch, *in_test);
}

}  // namespace corvela
