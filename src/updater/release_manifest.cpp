/*
 * Reads the JSON release manifest with nlohmann::json, without exceptions, into a ReleaseManifest,
 * and picks a platform's package from it. parse_release_manifest reads the version, notes and
 * pub_date, then either the "platforms" map or the top-level "url" and "signature";
 * choose_platform relies on that split, since the top-level pair is set whenever "platforms" is
 * absent. The date-time check walks the text by fixed positions with small digit helpers.
 */
#include "updater/release_manifest.h"

#include <nlohmann/json.hpp>

namespace corvela::updater {
namespace {

using nlohmann::json;

// An optional text field: absent and null both mean "not given".
Result<std::optional<std::string>> optional_text(const json& object, const char* key) {
    auto it = object.find(key);
    // A JSON null counts as absent, not as a wrong type.
    if (it == object.end() || it->is_null()) return std::optional<std::string>{};
    if (!it->is_string()) return Err(std::string("\"") + key + "\" is not a text");
    return std::optional<std::string>{it->get<std::string>()};
}

// `where` names the field in error messages, such as platform "linux-x86_64" "url".
Result<Url> absolute_url(const json& value, const std::string& where) {
    if (!value.is_string()) return Err(where + " is not a text");
    std::optional<Url> url = Url::parse(value.get<std::string>());
    if (!url) return Err(where + " is not an absolute URL");
    return *url;
}

// `key` is the platform's name and is used only in error messages.
Result<ReleasePlatformEntry> read_platform_entry(const std::string& key, const json& value) {
    const std::string where = "platform \"" + key + "\"";
    if (!value.is_object()) return Err(where + " is not an object");
    auto url = value.find("url");
    auto signature = value.find("signature");
    if (url == value.end()) return Err(where + " has no \"url\"");
    if (signature == value.end() || !signature->is_string()) {
        return Err(where + " has no \"signature\" text");
    }
    Result<Url> parsed = absolute_url(*url, where + " \"url\"");
    if (!parsed) return Err(parsed.error());
    return ReleasePlatformEntry{std::move(*parsed), signature->get<std::string>()};
}

// Bounds are checked first, so callers may probe past the end of a short text and get false
// instead of reading out of range.
bool digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return false;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// Does no checking: callers first confirm the same range with digits.
int number(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

// Leap years: 1900 is not one, 2000 is. The caller checks that month is 1 to 12 before calling,
// since the table is indexed by month - 1.
int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

// Example: "vv1.0" becomes "1.0"; an uppercase "V" is kept.
std::string_view without_leading_v(std::string_view text) {
    while (text.starts_with('v')) text.remove_prefix(1);
    return text;
}

// The first digits call comes before the length check, but digits checks bounds itself; 20
// characters is the shortest form, "YYYY-MM-DDTHH:MM:SSZ".
bool is_rfc3339_date_time(std::string_view t) {
    // full-date "T" partial-time time-offset: YYYY-MM-DDTHH:MM:SS[.frac](Z|+HH:MM|-HH:MM)
    if (!digits(t, 0, 4) || t.size() < 20 || t[4] != '-' || !digits(t, 5, 2) || t[7] != '-' ||
        !digits(t, 8, 2) || (t[10] != 'T' && t[10] != 't') || !digits(t, 11, 2) || t[13] != ':' ||
        !digits(t, 14, 2) || t[16] != ':' || !digits(t, 17, 2)) {
        return false;
    }
    int year = number(t, 0, 4), month = number(t, 5, 2), day = number(t, 8, 2);
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return false;
    // Seconds may reach 60 to allow a leap second.
    if (number(t, 11, 2) > 23 || number(t, 14, 2) > 59 || number(t, 17, 2) > 60) return false;

    std::size_t at = 19;
    // A fraction needs at least one digit and may have any number; a dot with no digit after it
    // fails.
    if (at < t.size() && t[at] == '.') {
        std::size_t start = ++at;
        while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
        if (at == start) return false;
    }
    // Whatever follows the seconds or the fraction must be exactly "Z", "z" or a six-character
    // "+HH:MM" or "-HH:MM".
    std::string_view offset = t.substr(at);
    if (offset == "Z" || offset == "z") return true;
    return offset.size() == 6 && (offset[0] == '+' || offset[0] == '-') && digits(offset, 1, 2) &&
           offset[3] == ':' && digits(offset, 4, 2) && number(offset, 1, 2) <= 23 &&
           number(offset, 4, 2) <= 59;
}

Result<ReleaseManifest> parse_release_manifest(std::string_view json_text) {
    // With exceptions off, a syntax error yields a discarded value instead of throwing.
    json document = json::parse(json_text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) return Err("the release manifest is not JSON");
    if (!document.is_object()) return Err("the release manifest is not a JSON object");

    // "name" is another spelling of "version"; giving both is as wrong as any key twice.
    auto version = document.find("version");
    auto name = document.find("name");
    if (version != document.end() && name != document.end()) {
        return Err("the release manifest has both \"version\" and \"name\"");
    }
    // From here `version` points at whichever of the two keys is present.
    if (version == document.end()) version = name;
    if (version == document.end()) return Err("the release manifest has no version");
    if (!version->is_string()) return Err("the release manifest's version is not a text");
    Result<SemVer> parsed_version =
        parse_version(without_leading_v(version->get_ref<const std::string&>()));
    if (!parsed_version) {
        return Err("the release manifest's version is invalid: " + parsed_version.error());
    }

    ReleaseManifest manifest;
    manifest.version = std::move(*parsed_version);

    Result<std::optional<std::string>> notes = optional_text(document, "notes");
    if (!notes) return Err(notes.error());
    manifest.notes = std::move(*notes);

    Result<std::optional<std::string>> pub_date = optional_text(document, "pub_date");
    if (!pub_date) return Err(pub_date.error());
    // Only a given pub_date is checked; absent or null passes.
    if (*pub_date && !is_rfc3339_date_time(**pub_date)) {
        return Err("the release manifest's \"pub_date\" is not an RFC 3339 date-time");
    }
    manifest.pub_date = std::move(*pub_date);

    auto platforms = document.find("platforms");
    // A null "platforms" counts as absent and falls through to the top-level package.
    if (platforms != document.end() && !platforms->is_null()) {
        if (!platforms->is_object()) return Err("\"platforms\" is not an object");
        // Set before the loop, so an empty "platforms" object still yields a present but empty
        // map, and choose_platform then reports no package instead of using the top-level pair.
        manifest.platforms.emplace();
        for (const auto& [key, value] : platforms->items()) {
            Result<ReleasePlatformEntry> entry = read_platform_entry(key, value);
            if (!entry) return Err(entry.error());
            manifest.platforms->emplace(key, std::move(*entry));
        }
        // With "platforms" present, any top-level "url" and "signature" are not read.
        return manifest;
    }

    // Without "platforms" the top-level package serves every platform and must be complete.
    auto url = document.find("url");
    if (url == document.end()) return Err("the release manifest has no \"url\"");
    Result<Url> parsed_url = absolute_url(*url, "\"url\"");
    if (!parsed_url) return Err(parsed_url.error());
    manifest.url = std::move(*parsed_url);
    Result<std::optional<std::string>> signature = optional_text(document, "signature");
    if (!signature) return Err(signature.error());
    // A null signature counts as missing, just like an absent one.
    if (!*signature) return Err("the release manifest has no \"signature\"");
    manifest.signature = std::move(*signature);
    return manifest;
}

Result<ReleasePlatformEntry> choose_platform(const ReleaseManifest& manifest,
                                             const UpdateTarget& target) {
    // The target's key order decides: the Windows target tries "windows-x86_64-nsis" before
    // "windows-x86_64".
    if (manifest.platforms) {
        for (std::string_view key : target.platform_keys) {
            auto entry = manifest.platforms->find(std::string(key));
            if (entry != manifest.platforms->end()) return entry->second;
        }
        return Err("the release has no package for this platform");
    }
    // Both optionals are set here because parse_release_manifest fails without them when
    // "platforms" is absent.
    return ReleasePlatformEntry{*manifest.url, *manifest.signature};
}

}  // namespace corvela::updater
