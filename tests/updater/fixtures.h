#pragma once
// The update tests' fixtures: files made by tests/data/updater/make_fixtures.sh in the
// build tree, read as bytes or text.

#include <sodium.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace corvela::updater::testing {

inline std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(CORVELA_UPDATER_FIXTURES) / name;
}

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::string text = read_text(path);
    return {text.begin(), text.end()};
}

inline std::string base64(std::string_view bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();  // the terminating NUL
    return out;
}

// The manifest's form of a fixture signature: the base64 text of the whole file.
inline std::string signature_base64(const std::string& name) {
    return base64(read_text(fixture(name)));
}

}  // namespace corvela::updater::testing
