/*
 * Tests that the JSON text readers turn every nlohmann exception into an error result instead of
 * letting it escape. read_json_text parses first and then calls a reader function. Failures while
 * parsing get the "invalid JSON: " prefix and exceptions thrown by the reader get "invalid value:
 * ", each followed by the library's exception message.
 */
#include "config/json_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "config/updater_settings.h"
#include "config/window_settings.h"

namespace corvela {
namespace {

// Each text reader, reduced to its error text (empty when it reads).
using TextReader = std::function<std::string(std::string_view)>;

template <class T>
std::string error_of(const Result<T>& result) {
    // Success maps to an empty string, so the table below can compare errors alone.
    return result.ok() ? std::string() : result.error();
}

TEST(SettingsTextReaders, NumbersOutOfRangeAreErrorsNotExceptions) {
    // Numbers such as 1E1111 and 9E899 are too large for a double, and the parser reports them by
    // throwing; each reader must return that as an error that still names the number.
    const TextReader window = [](std::string_view text) {
        return error_of(read_window_settings_text(text));
    };
    const TextReader updater = [](std::string_view text) {
        return error_of(read_updater_settings_text(text));
    };
    const struct {
        const char* reader_name;
        const TextReader* reader;
        const char* text;
        const char* number;
    } cases[] = {
        {"window", &window, R"({"width": 1E1111})", "1E1111"},
        {"window", &window, R"({"title": "Corvela", "height": 9E899})", "9E899"},
        {"updater", &updater, R"({"pubkey": "k", "endpoints": [1E1111]})", "1E1111"},
        {"updater", &updater, R"({"allowDowngrades": 9E899, "pubkey": "k"})", "9E899"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_NO_THROW(error = (*c.reader)(c.text)) << c.reader_name << ": " << c.text;
        EXPECT_TRUE(error.starts_with("invalid JSON: ")) << c.reader_name << ": " << error;
        EXPECT_NE(error.find(c.number), std::string::npos) << c.reader_name << ": " << error;
    }
}

TEST(ReadJsonText, ExceptionsOfTheReaderBecomeErrors) {
    using nlohmann::json;
    // A wrong type in get<int> throws type_error, a missing key in at() throws out_of_range, an
    // oversized number fails during parsing, and a cut-off text is a parse_error.
    const struct {
        const char* text;
        std::function<Result<int>(const json&)> read;
        const char* error_start;
    } cases[] = {
        {R"({"n": 1})", [](const json& v) { return Result<int>(v.at("n").get<int>()); }, ""},
        {R"({"n": "one"})", [](const json& v) { return Result<int>(v.at("n").get<int>()); },
         "invalid value: [json.exception.type_error"},
        {R"({"m": 1})", [](const json& v) { return Result<int>(v.at("n").get<int>()); },
         "invalid value: [json.exception.out_of_range"},
        {R"({"n": 1E1111})", [](const json&) { return Result<int>(0); },
         "invalid JSON: [json.exception.out_of_range"},
        {R"({"n": )", [](const json&) { return Result<int>(0); },
         "invalid JSON: [json.exception.parse_error"},
    };
    for (const auto& c : cases) {
        // Starts as an error, so a call that throws leaves a failing result rather than a false
        // success.
        Result<int> result = Err("not run");
        EXPECT_NO_THROW(result = read_json_text(c.text, c.read)) << c.text;
        // An empty expected prefix marks the one case that must succeed.
        if (*c.error_start == '\0') {
            EXPECT_TRUE(result.ok()) << c.text << ": " << result.error();
        } else {
            ASSERT_FALSE(result.ok()) << c.text;
            EXPECT_TRUE(result.error().starts_with(c.error_start)) << result.error();
        }
    }
}

}  // namespace
}  // namespace corvela
