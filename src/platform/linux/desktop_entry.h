#pragma once
// Reading and changing freedesktop launcher files (".desktop"): the keys of their
// [Desktop Entry] group, with every other line kept byte for byte.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvela::desktop_entry {

// A launcher file's text, split into lines that keep their own line ends.
class DesktopEntryText {
  public:
    explicit DesktopEntryText(std::string_view text);

    // Whether the file has a [Desktop Entry] group.
    bool has_main_group() const { return main_group_.has_value(); }
    // The raw (still escaped) value of `key` in [Desktop Entry]; the last one when the key is
    // written twice. Localised forms (Key[de]) are other keys.
    std::optional<std::string> raw_value(std::string_view key) const;
    // Gives every `key` line of [Desktop Entry] this raw value, or adds the key right after
    // the group's header. Does nothing without the group.
    void set_raw_value(std::string_view key, std::string_view raw);

    std::string text() const;

  private:
    struct Line {
        std::string content;  // without its line end
        std::string end;      // "\n", "\r\n" or "" for a last line without one
    };
    // Where `line` is "key=value" (blanks around "=" allowed), the value's start.
    static std::optional<std::size_t> value_start(const Line& line, std::string_view key);

    std::vector<Line> lines_;
    std::optional<std::size_t> main_group_;  // index of its header line
    std::size_t main_group_end_ = 0;         // one past its last line
};

// Undoes the escapes of string values: \s, \n, \t, \r and \\.
std::string unescape_value(std::string_view raw);
// The escaped form of a value, so that unescape_value gives it back.
std::string escape_value(std::string_view value);

// The program of an (unescaped) Exec value: its first argument, which may be quoted with
// double quotes inside which \", \`, \$ and \\ stand for the character. Empty when there is
// none.
std::string exec_program(std::string_view exec);

}  // namespace corvela::desktop_entry
