/*
 * Fills an update endpoint's placeholders. The current version is escaped once. Then each of the
 * four name/value pairs replaces both the literal "{{name}}" form and its percent-encoded form.
 */
#include "updater/endpoint.h"

#include <array>
#include <cstdio>
#include <utility>

namespace corvela::updater {
namespace {

std::string encode_version(std::string_view text) {
    std::string encoded;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F || c == '+') {
            char escape[4];
            // Writes two upper-case hex digits after a percent sign, e.g. '+' (0x2B) becomes
            // "%2B". Those three characters plus the terminator fill the buffer exactly.
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            encoded += escape;
        } else {
            encoded.push_back(static_cast<char>(c));
        }
    }
    return encoded;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

std::string fill_endpoint_placeholders(std::string_view endpoint, const SemVer& current_version,
                                       const UpdateTarget& target) {
    const std::string version = encode_version(version_text(current_version));
    const std::array<std::pair<std::string_view, std::string_view>, 4> values{{
        {"current_version", version},
        {"target", target.target},
        {"arch", target.arch},
        {"bundle_type", target.bundle_type},
    }};
    std::string filled(endpoint);
    for (const auto& [name, value] : values) {
        replace_all(filled, "{{" + std::string(name) + "}}", value);
        replace_all(filled, "%7B%7B" + std::string(name) + "%7D%7D", value);
    }
    return filled;
}

}  // namespace corvela::updater
