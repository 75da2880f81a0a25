/*
 * Tests lookup, listing and request resolution over the table of built-in pages, which stores each
 * page as a compressed stream keyed by its path. Exact lookups decompress on each call and return
 * nothing for an unknown key or for a stream that does not decode completely. Request resolution
 * also tries extension and folder forms of a path and otherwise falls back to the index page.
 */
#include "config/built_in_pages.h"

#include <string>

#include <gtest/gtest.h>

namespace corvela {
namespace {

// Expected bytes of the decompressed loading page, with CRLF line ends and raw UTF-8 bytes,
// compared byte for byte.
const std::string kLoadingPage =
    "<!doctype html>\r\n"
    "<meta charset=\"utf-8\">\r\n"
    "<title>Quorlen</title>\r\n"
    "<p>Loading Quorlen\xE2\x80\xA6 If this stays, check your internet connection.</p>\r\n";

std::string text(const std::optional<std::vector<std::uint8_t>>& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
}

TEST(BuiltInPages, FindsTheLoadingPageByExactKey) {
    const BuiltInPages pages(built_in_page_table());
    pages.setup_built_in_pages();
    EXPECT_EQ(text(pages.find_built_in_page("/index.html")), kLoadingPage);
    // Decompressed afresh each time.
    EXPECT_EQ(text(pages.find_built_in_page("/index.html")), kLoadingPage);
}

TEST(BuiltInPages, OtherKeysFindNothing) {
    const BuiltInPages pages(built_in_page_table());
    // Lookup is exact: changes of case, a missing leading slash, a trailing space or slash, a
    // shorter suffix and the empty key all miss.
    for (const char* key : {"index.html", "/INDEX.HTML", "/Index.html", "/index.htm",
                            "/index.html ", "/index.html/", "", "/", "/index"}) {
        EXPECT_FALSE(pages.find_built_in_page(key).has_value()) << '"' << key << '"';
    }
}

TEST(BuiltInPages, ListsTheCompressedStream) {
    const BuiltInPages pages(built_in_page_table());
    const auto list = pages.list_built_in_pages();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].first, "/index.html");
    // Stored compressed: a brotli stream, not the page itself.
    const std::string stored(list[0].second.begin(), list[0].second.end());
    EXPECT_NE(stored, kLoadingPage);
    EXPECT_EQ(stored.find("Loading"), std::string::npos);
}

TEST(BuiltInPages, HasNoHashes) {
    const BuiltInPages pages(built_in_page_table());
    for (const char* key : {"/index.html", "index.html", "/", ""}) {
        // No key has hashes, including the page's own key.
        EXPECT_TRUE(pages.built_in_page_hashes(key).empty()) << key;
    }
}

TEST(BuiltInPages, CorruptOrTruncatedStreamsFindNothing) {
    const auto stored = built_in_page_table().pages[0].compressed;
    // Three streams that must all fail: one missing its last byte, one with an extra zero byte
    // after a complete stream, and arbitrary bytes.
    const std::vector<std::uint8_t> truncated(stored.begin(), stored.end() - 1);
    std::vector<std::uint8_t> trailing(stored.begin(), stored.end());
    trailing.push_back(0);
    const std::vector<std::uint8_t> garbage = {0xff, 0xff, 0xff, 0xff, 0x00, 0x12};
    for (const std::vector<std::uint8_t>* bytes :
         {&truncated, static_cast<const std::vector<std::uint8_t>*>(&trailing), &garbage}) {
        const BuiltInPage page{"/index.html", *bytes};
        const BuiltInPages pages(BuiltInPageTable{std::span(&page, 1), {}, {}});
        EXPECT_FALSE(pages.find_built_in_page("/index.html").has_value());
    }
}

TEST(BuiltInPages, EmptyTableFindsNothing) {
    const BuiltInPages pages(BuiltInPageTable{});
    EXPECT_FALSE(pages.find_built_in_page("/index.html").has_value());
    // With no index page to fall back on, even "/" resolves to nothing.
    EXPECT_FALSE(resolve_built_in_request(pages, "/").has_value());
    EXPECT_TRUE(pages.list_built_in_pages().empty());
}

TEST(BuiltInPages, EveryRequestOnTheShellsOriginGetsTheLoadingPage) {
    const BuiltInPages pages(built_in_page_table());
    // Only /index.html is stored, so every path, whether it names that page or not, ends at that
    // page.
    for (const char* path : {"/", "", "index.html", "/index.html", "/index", "/anything/else",
                             "anything", "/INDEX.HTML"}) {
        EXPECT_EQ(text(resolve_built_in_request(pages, path)), kLoadingPage) << '"' << path << '"';
    }
}

TEST(BuiltInPages, RequestsTryTheExtensionAndFolderForms) {
    static const std::uint8_t stream_a[] = {0x0f, 0x00, 0x80, 'a', 0x03};  // "a"
    static const std::uint8_t stream_b[] = {0x0f, 0x00, 0x80, 'b', 0x03};  // "b"
    static const std::uint8_t stream_c[] = {0x0f, 0x00, 0x80, 'c', 0x03};  // "c"
    static const BuiltInPage entries[] = {
        {"/docs/index.html", stream_b},
        {"/guide.html", stream_a},
        {"/index.html", stream_c},
    };
    // The results trace the forms tried: "guide" reaches "/guide.html" once the leading slash and
    // extension are added, "/docs" reaches its folder form "/docs/index.html", and "/missing" has
    // no form of its own and falls back to "/index.html".
    const BuiltInPages pages(BuiltInPageTable{entries, {}, {}});
    ASSERT_EQ(text(pages.find_built_in_page("/guide.html")), "a");
    EXPECT_EQ(text(resolve_built_in_request(pages, "guide")), "a");
    EXPECT_EQ(text(resolve_built_in_request(pages, "/docs")), "b");
    EXPECT_EQ(text(resolve_built_in_request(pages, "/docs/index.html")), "b");
    EXPECT_EQ(text(resolve_built_in_request(pages, "/missing")), "c");
}

TEST(BuiltInPages, TablesCompareByContent) {
    // Two calls compare equal, and the built-in table differs from an empty one.
    EXPECT_EQ(built_in_page_table(), built_in_page_table());
    EXPECT_FALSE(built_in_page_table() == BuiltInPageTable{});
}

}  // namespace
}  // namespace corvela
