#pragma once
// Pages built into the program, stored brotli-compressed and served on the shell's own
// origin.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace corvela {

// The shell's own origin for built-in content. Pages there count as local callers.
inline constexpr std::string_view kBuiltInScheme = "corvela-app";
inline constexpr std::string_view kBuiltInHost = "localhost";
inline constexpr std::string_view kBuiltInOrigin = "corvela-app://localhost";

struct BuiltInPage {
    std::string_view path;                     // begins with "/"
    std::span<const std::uint8_t> compressed;  // a brotli stream
};

struct PageHashes {
    std::string_view path;
    std::span<const std::string_view> hashes;
};

// Constant data made when the program is built; entries sorted by path.
struct BuiltInPageTable {
    std::span<const BuiltInPage> pages;
    std::span<const std::string_view> global_hashes;
    std::span<const PageHashes> page_hashes;

    friend bool operator==(const BuiltInPageTable& a, const BuiltInPageTable& b);
};

// The table of this build: "/index.html", the loading page.
BuiltInPageTable built_in_page_table();

// The table as the shell uses it.
class BuiltInPages {
  public:
    explicit BuiltInPages(BuiltInPageTable table) : table_(table) {}

    // Called once when the shell starts; nothing needs preparing.
    void setup_built_in_pages() const {}
    // The page stored under exactly `key`, decompressed afresh; none for an unknown key or
    // a stream that does not decode.
    std::optional<std::vector<std::uint8_t>> find_built_in_page(std::string_view key) const;
    // (path, compressed stream) pairs, in path order.
    std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> list_built_in_pages()
        const;
    // The hashes for every page, then those of the page under `key`.
    std::vector<std::string_view> built_in_page_hashes(std::string_view key) const;

    const BuiltInPageTable& table() const { return table_; }
    friend bool operator==(const BuiltInPages&, const BuiltInPages&) = default;

  private:
    BuiltInPageTable table_;
};

// The page served for a request path on the shell's own origin: the path (with a leading
// "/" added when missing), then path + ".html", then path + "/index.html", then
// "/index.html".
std::optional<std::vector<std::uint8_t>> resolve_built_in_request(const BuiltInPages& pages,
                                                                  std::string_view path);

}  // namespace corvela
