/*
 * Splits a launcher file into lines that keep their own ends and finds the [Desktop Entry] group
 * once, in the constructor, so raw_value and set_raw_value search only that group's lines. text()
 * joins content and ends again, so untouched lines come back byte for byte. The escape helpers
 * convert between a key's raw text and its value, and exec_program takes the program out of an
 * unescaped Exec value.
 */
#include "platform/linux/desktop_entry.h"

namespace corvela::desktop_entry {
namespace {

constexpr std::string_view kMainGroup = "[Desktop Entry]";

// Any line starting with '[' starts a group, so it also ends the main one.
bool is_group_header(std::string_view line) {
    return line.starts_with('[');
}

}  // namespace

DesktopEntryText::DesktopEntryText(std::string_view text) {
    while (!text.empty()) {
        // A trailing part without '\n' becomes a last line with an empty end.
        const std::size_t newline = text.find('\n');
        Line line;
        if (newline == std::string_view::npos) {
            line.content = std::string(text);
            text = {};
        } else {
            line.content = std::string(text.substr(0, newline));
            line.end = "\n";
            text.remove_prefix(newline + 1);
        }
        // Only a '\r' right before '\n' becomes part of the end; a last line without a newline
        // keeps its '\r' in its content.
        if (line.content.ends_with('\r') && !line.end.empty()) {
            line.content.pop_back();
            line.end = "\r\n";
        }
        lines_.push_back(std::move(line));
    }
    // The main group is the first exact header match and ends at the next header: lines [Desktop
    // Entry], Name=A, [Action x] give main_group_ 0 and main_group_end_ 2.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (main_group_ && is_group_header(lines_[i].content)) {
            main_group_end_ = i;
            return;
        }
        if (!main_group_ && lines_[i].content == kMainGroup) main_group_ = i;
    }
    // Without a later header, or without a main group at all, the group runs to the end.
    main_group_end_ = lines_.size();
}

std::optional<std::size_t> DesktopEntryText::value_start(const Line& line, std::string_view key) {
    std::string_view content = line.content;
    // The key must start the line: key Icon matches "Icon = x" with the value at 7, but not
    // "IconName=x", since 'N' is neither a blank nor '='.
    if (!content.starts_with(key)) return std::nullopt;
    std::size_t at = key.size();
    while (at < content.size() && content[at] == ' ') ++at;
    if (at >= content.size() || content[at] != '=') return std::nullopt;
    ++at;
    while (at < content.size() && content[at] == ' ') ++at;
    return at;
}

std::optional<std::string> DesktopEntryText::raw_value(std::string_view key) const {
    if (!main_group_) return std::nullopt;
    std::optional<std::string> value;
    // Scanning goes on after a match, so a repeated key gives its last value.
    for (std::size_t i = *main_group_ + 1; i < main_group_end_; ++i) {
        if (auto start = value_start(lines_[i], key)) value = lines_[i].content.substr(*start);
    }
    return value;
}

void DesktopEntryText::set_raw_value(std::string_view key, std::string_view raw) {
    if (!main_group_) return;
    const std::string line = std::string(key) + "=" + std::string(raw);
    bool found = false;
    for (std::size_t i = *main_group_ + 1; i < main_group_end_; ++i) {
        if (value_start(lines_[i], key)) {
            lines_[i].content = line;
            found = true;
        }
    }
    if (found) return;
    // A header that was the file's last line without an end gets one, so the new line is not
    // joined onto it.
    Line& header = lines_[*main_group_];
    const std::string end = header.end.empty() ? "\n" : header.end;
    if (header.end.empty()) header.end = end;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*main_group_ + 1), Line{line, end});
    // The new line lies inside the group, so the group's end moves by one.
    ++main_group_end_;
}

std::string DesktopEntryText::text() const {
    std::string out;
    for (const Line& line : lines_) out += line.content + line.end;
    return out;
}

std::string unescape_value(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        // A lone trailing backslash was copied above, so raw[++i] stays in range.
        switch (raw[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            default:  // not an escape of string values: kept as written
                out += '\\';
                out += raw[i];
        }
    }
    return out;
}

std::string escape_value(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        switch (value[i]) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            // Blanks around "=" are not part of the value, so a leading one is escaped.
            case ' ':
                out += i == 0 ? "\\s" : " ";
                break;
            default:
                out += value[i];
        }
    }
    return out;
}

std::string exec_program(std::string_view exec) {
    std::size_t at = exec.find_first_not_of(' ');
    if (at == std::string_view::npos) return {};
    std::string program;
    if (exec[at] != '"') {
        const std::size_t end = exec.find(' ', at);
        return std::string(exec.substr(at, end == std::string_view::npos ? end : end - at));
    }
    for (++at; at < exec.size() && exec[at] != '"'; ++at) {
        if (exec[at] == '\\' && at + 1 < exec.size()) ++at;
        program += exec[at];
    }
    return program;
}

}  // namespace corvela::desktop_entry
