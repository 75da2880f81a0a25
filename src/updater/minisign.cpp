/*
 * Parses minisign public-key and signature files and checks signatures with libsodium. The base64
 * entry points undo one outer base64 layer and pass the text to the file parsers. Those split the
 * text into lines, strictly decode the key or signature line, check its two-byte algorithm tag and
 * copy the 8-byte key id and the key or signature out at fixed offsets. verify_minisign takes a
 * parsed key and signature: it compares key ids, verifies the data or its BLAKE2b-512 hash, then
 * verifies the global signature over the signature bytes and the trusted comment, which
 * signed_version_field reads afterwards.
 */
#include "updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <vector>

#include "base/base64_strict.h"

namespace corvela::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// Decoded key layout: two-byte algorithm tag, 8-byte key id, then the 32-byte Ed25519 public key,
// 42 bytes in all.
constexpr std::size_t kPublicKeyBytes = 2 + 8 + 32;
// Same tag and key id, then the 64-byte Ed25519 signature, 74 bytes in all.
constexpr std::size_t kSignatureBytes = 2 + 8 + 64;

// sodium_init returns 0 when it starts the library and 1 when it was already started, so both
// count as ready; only a negative result is failure.
bool ensure_sodium() {
    return sodium_init() >= 0;
}

// Splits a file into lines at line feeds, dropping a carriage return before each one.
std::vector<std::string_view> split_lines(std::string_view text) {
    // Example: "a\r\nb\n" gives "a" and "b"; a final line feed adds no empty line because the loop
    // stops once the text is empty, while an empty line in the middle stays, so line indexes match
    // the file's lines.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Returns an empty view for empty or all-whitespace text.
std::string_view trim(std::string_view text) {
    constexpr std::string_view space = " \t\r\n";
    std::size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// A view over the vector's bytes, so it is valid only while that vector lives; both callers use it
// within the same call.
std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

Result<MinisignPublicKey> parse_public_key_file(std::string_view file_text) {
    std::vector<std::string_view> lines = split_lines(file_text);
    if (lines.size() < 2) return Err("the public key has no key line");
    Result<std::vector<std::uint8_t>> raw = decode_base64_strict(trim(lines[1]));
    if (!raw) return Err("the public key's key line is not base64");
    if (raw->size() != kPublicKeyBytes) return Err("the public key has the wrong length");
    // Keys carry only the "Ed" tag; signatures tagged "ED" are verified with the same key kind.
    if ((*raw)[0] != 'E' || (*raw)[1] != 'd') return Err("the public key is not an Ed25519 key");
    MinisignPublicKey key;
    std::copy_n(raw->begin() + 2, key.key_id.size(), key.key_id.begin());
    std::copy_n(raw->begin() + 10, key.key.size(), key.key.begin());
    return key;
}

Result<MinisignPublicKey> parse_public_key_base64(std::string_view base64_file) {
    Result<std::vector<std::uint8_t>> file = decode_base64_strict(trim(base64_file));
    if (!file) return Err("the public key is not base64");
    return parse_public_key_file(as_text(*file));
}

Result<MinisignSignature> parse_signature_file(std::string_view file_text) {
    std::vector<std::string_view> lines = split_lines(file_text);
    // Lines after the fourth are ignored.
    if (lines.size() < 4) return Err("the signature is incomplete");
    if (!lines[0].starts_with(kUntrustedPrefix))
        return Err("the signature has no untrusted comment");
    if (!lines[2].starts_with(kTrustedPrefix)) return Err("the signature has no trusted comment");

    Result<std::vector<std::uint8_t>> raw = decode_base64_strict(trim(lines[1]));
    if (!raw || raw->size() != kSignatureBytes) return Err("the signature line is malformed");
    MinisignSignature signature;
    // "Ed" signs the data itself and "ED" signs its BLAKE2b-512 hash; any other tag is refused.
    if ((*raw)[0] == 'E' && (*raw)[1] == 'd') {
        signature.prehashed = false;
    } else if ((*raw)[0] == 'E' && (*raw)[1] == 'D') {
        signature.prehashed = true;
    } else {
        return Err("the signature algorithm is not supported");
    }
    std::copy_n(raw->begin() + 2, signature.key_id.size(), signature.key_id.begin());
    std::copy_n(raw->begin() + 10, signature.signature.size(), signature.signature.begin());

    // The comment is kept exactly as written after the prefix, not trimmed, because the global
    // signature covers these exact bytes.
    signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));

    Result<std::vector<std::uint8_t>> global = decode_base64_strict(trim(lines[3]));
    if (!global || global->size() != signature.global_signature.size()) {
        return Err("the global signature is malformed");
    }
    std::copy(global->begin(), global->end(), signature.global_signature.begin());
    return signature;
}

Result<MinisignSignature> parse_signature_base64(std::string_view base64_file) {
    Result<std::vector<std::uint8_t>> file = decode_base64_strict(trim(base64_file));
    if (!file) return Err("the signature is not base64");
    return parse_signature_file(as_text(*file));
}

Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                       std::span<const std::uint8_t> data) {
    if (!ensure_sodium()) return Err("the crypto library could not start");
    // Matching key ids only rejects signatures from other keys early; the Ed25519 checks below
    // decide validity.
    if (signature.key_id != key.key_id) return Err("the signature was made with another key");

    int verified = 0;
    if (signature.prehashed) {
        // An unkeyed BLAKE2b hash with a 64-byte output, the form that "ED" signatures cover.
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
        static_assert(hash.size() == 64);
        crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
        verified = crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(),
                                               key.key.data());
    } else {
        verified = crypto_sign_verify_detached(signature.signature.data(), data.data(), data.size(),
                                               key.key.data());
    }
    // crypto_sign_verify_detached returns 0 only when the signature matches.
    if (verified != 0) return Err("the signature does not match the data");

    // The global signature binds the trusted comment to this signature.
    std::vector<std::uint8_t> global_message(signature.signature.begin(),
                                             signature.signature.end());
    // The message is the 64 signature bytes followed directly by the trusted comment bytes, with
    // no separator.
    global_message.insert(global_message.end(), signature.trusted_comment.begin(),
                          signature.trusted_comment.end());
    if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(),
                                    global_message.size(), key.key.data()) != 0) {
        return Err("the trusted comment does not match its signature");
    }
    return {};
}

// Example: "timestamp:1\tversion:1.2.0\tfile:x" skips the first field and returns "1.2.0"; without
// tabs the whole comment is one field, a bare "version:" field gives an empty text, and the first
// matching field wins.
std::optional<std::string> signed_version_field(std::string_view trusted_comment) {
    constexpr std::string_view prefix = "version:";
    while (true) {
        std::size_t tab = trusted_comment.find('\t');
        std::string_view field = trusted_comment.substr(0, tab);
        if (field.starts_with(prefix)) return std::string(field.substr(prefix.size()));
        if (tab == std::string_view::npos) return std::nullopt;
        trusted_comment.remove_prefix(tab + 1);
    }
}

}  // namespace corvela::updater
