/*
 * Serves the pages compiled into the program from a table of sorted paths and brotli streams.
 * find_built_in_page looks a path up by binary search and decompresses it on every call, with
 * nothing cached. resolve_built_in_request tries a fixed list of fallback keys through it. Table
 * equality compares paths and bytes rather than span addresses, and hash lookup joins the global
 * hashes with the page's own.
 */
#include "config/built_in_pages.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>
#include <string>

namespace corvela {

namespace generated {
// The loading page, compressed when the program was built.
extern const std::uint8_t loading_page_brotli[];
extern const std::size_t loading_page_brotli_size;
}  // namespace generated

namespace {

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// Output goes through a 16 KiB stack chunk; the compressed size is only a first guess for the
// reserve. None when the decoder cannot be created.
std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> stream) {
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(stream.size());
    std::size_t available_in = stream.size();
    const std::uint8_t* next_in = stream.data();
    std::uint8_t chunk[16 * 1024];
    while (true) {
        std::size_t available_out = sizeof chunk;
        std::uint8_t* next_out = chunk;
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        // Appended before the result is looked at, so the last chunk is kept on success and each
        // chunk is kept on NEEDS_MORE_OUTPUT.
        bytes.insert(bytes.end(), chunk, next_out);
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                // Bytes after the end of the stream mean it is not what was stored.
                if (available_in != 0) return std::nullopt;
                return bytes;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                continue;
            // All input is given at once, so a request for more input means the stream was cut
            // short.
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // the stream ends early
            case BROTLI_DECODER_RESULT_ERROR:
                return std::nullopt;
        }
    }
}

const BuiltInPage* find_page(std::span<const BuiltInPage> pages, std::string_view key) {
    // lower_bound needs pages sorted by path; the exact check below rejects the next larger path.
    auto page =
        std::lower_bound(pages.begin(), pages.end(), key,
                         [](const BuiltInPage& p, std::string_view k) { return p.path < k; });
    if (page == pages.end() || page->path != key) return nullptr;
    return &*page;
}

template <class T>
bool same_items(std::span<const T> a, std::span<const T> b, auto&& equal) {
    // The four-iterator form also requires equal lengths.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), equal);
}

bool same_bytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

bool operator==(const BuiltInPageTable& a, const BuiltInPageTable& b) {
    return same_items(a.pages, b.pages,
                      [](const BuiltInPage& x, const BuiltInPage& y) {
                          return x.path == y.path && same_bytes(x.compressed, y.compressed);
                      }) &&
           same_items(a.global_hashes, b.global_hashes, std::equal_to<>()) &&
           same_items(a.page_hashes, b.page_hashes, [](const PageHashes& x, const PageHashes& y) {
               return x.path == y.path && same_items(x.hashes, y.hashes, std::equal_to<>());
           });
}

BuiltInPageTable built_in_page_table() {
    // static keeps the array alive, so the returned spans stay valid; the hash spans are empty.
    static const BuiltInPage pages[] = {
        {"/index.html",
         std::span(generated::loading_page_brotli, generated::loading_page_brotli_size)},
    };
    return BuiltInPageTable{pages, {}, {}};
}

std::optional<std::vector<std::uint8_t>> BuiltInPages::find_built_in_page(
    std::string_view key) const {
    if (table_.pages.empty()) return std::nullopt;
    const BuiltInPage* page = find_page(table_.pages, key);
    if (page == nullptr) return std::nullopt;
    return decompress(page->compressed);
}

std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>>
BuiltInPages::list_built_in_pages() const {
    std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> list;
    for (const BuiltInPage& page : table_.pages) list.emplace_back(page.path, page.compressed);
    return list;
}

std::vector<std::string_view> BuiltInPages::built_in_page_hashes(std::string_view key) const {
    // Global hashes come first, then the hashes of every page_hashes entry whose path equals key,
    // duplicates included.
    std::vector<std::string_view> hashes(table_.global_hashes.begin(), table_.global_hashes.end());
    for (const PageHashes& page : table_.page_hashes) {
        if (page.path == key) hashes.insert(hashes.end(), page.hashes.begin(), page.hashes.end());
    }
    return hashes;
}

std::optional<std::vector<std::uint8_t>> resolve_built_in_request(const BuiltInPages& pages,
                                                                  std::string_view path) {
    // "about" becomes "/about", then "/about.html", "/about/index.html" and finally "/index.html".
    // A candidate that is present but does not decode falls through to the next one.
    const std::string key = path.starts_with('/') ? std::string(path) : "/" + std::string(path);
    for (const std::string& candidate :
         {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
        if (auto page = pages.find_built_in_page(candidate)) return page;
    }
    return std::nullopt;
}

}  // namespace corvela
