/*
 * Test doubles for the app icon tests. BrandingShell stands in for the real shell: it owns a
 * TempFolder, points its data folder inside it without creating it, and links one RecordingWindow
 * and one RecordingWebView labelled main, which record set_title and set_icon calls under a mutex
 * because commands run on worker threads. RecordingServices hands out IconServices whose callbacks
 * store shortcut refreshes and report lines, and ReplyProbe turns a command's PageReply into
 * something a test can wait on. The remaining helpers build PNGs, base64 text and command calls,
 * and read files back.
 */
#pragma once
// A shell with one main window that records the titles and icons the branding work sets,
// a data folder in a fresh temporary folder, and icon services that record shortcut
// refreshes and report lines.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app_icon/icon_services.h"
#include "app_icon/png_encode.h"
#include "app_icon/rgba_picture.h"
#include "config/app_settings.h"
#include "shell/page_command.h"
#include "shell/shell.h"

namespace corvela::app_icon::testing {

class TempFolder {
  public:
    TempFolder() {
        // Two draws from random_device make the name unlikely to clash with another test run.
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("corvela-branding-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // Errors are collected rather than thrown, since a destructor must not throw. Owner
        // permissions are added first, so remove_all can also delete contents whose permissions a
        // test took away.
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

class RecordingWindow;

class RecordingWebView : public WebView {
  public:
    explicit RecordingWebView(std::string label) : label_(std::move(label)) {}
    const std::string& label() const override { return label_; }
    // Returns the window only while it lives: the webview holds it weakly and the window holds the
    // webview strongly, so the pair forms no ownership cycle.
    std::shared_ptr<Window> window() const override { return window_.lock(); }
    // Reports that no page is loaded; set_permission_state accepts every request.
    Result<Url> current_url() const override { return Err("not loaded"); }
    Status set_permission_state(std::string, PermissionKind, PermissionAnswer) override {
        return {};
    }
    std::weak_ptr<Window> window_;

  private:
    std::string label_;
};

class RecordingWindow : public Window {
  public:
    explicit RecordingWindow(std::string label) : label_(std::move(label)) {}
    const std::string& label() const override { return label_; }
    Status show() override { return {}; }
    Status maximize() override { return {}; }
    Status focus() override { return {}; }
    // Each call is recorded rather than applied, so tests can count and inspect the titles and
    // icons that were set.
    Status set_title(std::string title) override {
        std::lock_guard lock(mutex_);
        titles_.push_back(std::move(title));
        return {};
    }
    Status set_icon(IconImage icon) override {
        std::lock_guard lock(mutex_);
        icons_.push_back(std::move(icon));
        return {};
    }
    Status destroy() override { return {}; }
    std::shared_ptr<WebView> webview() const override { return webview_; }

    // Returns copies taken under the lock, so a test can read while a worker may still be writing.
    std::vector<std::string> titles() const {
        std::lock_guard lock(mutex_);
        return titles_;
    }
    std::vector<IconImage> icons() const {
        std::lock_guard lock(mutex_);
        return icons_;
    }
    std::shared_ptr<WebView> webview_;

  private:
    std::string label_;
    mutable std::mutex mutex_;
    std::vector<std::string> titles_;
    std::vector<IconImage> icons_;
};

// One window, labelled main with the product name as its title; it is the label that the shell's
// window lookups match.
inline AppSettings branding_settings(std::string_view identifier) {
    AppSettings settings;
    settings.product_name = "Corvela";
    settings.identifier = std::string(identifier);
    WindowSettings entry;
    entry.label = "main";
    entry.title = "Corvela";
    settings.app.windows.push_back(entry);
    return settings;
}

// A picture that is the default window icon in these tests.
inline IconImage default_icon() {
    // 32 by 32 RGBA with every byte 0x7f; tests compare against this picture to see that a reset
    // restored the default.
    return IconImage{std::vector<std::uint8_t>(32 * 32 * 4, 0x7f), 32, 32};
}

class BrandingShell : public Shell {
  public:
    // The data folder does not exist yet; tests rely on that to see when icon_dir creates it.
    // temp_ is already constructed when the body runs, because members are built before the body.
    explicit BrandingShell(std::string_view identifier = kInstituteIdentifier,
                           bool with_main_window = true) {
        context_.settings = branding_settings(identifier);
        context_.package.name = "Corvela";
        context_.default_window_icon = default_icon();
        data_folder_ = temp_.path() / "data" / std::string(identifier);
        if (with_main_window) {
            window_ = std::make_shared<RecordingWindow>("main");
            webview_ = std::make_shared<RecordingWebView>("main");
            window_->webview_ = webview_;
            webview_->window_ = window_;
        }
    }

    const AppContext& context() const override { return context_; }
    // Throws, so a test fails loudly if the code under test reaches a service this fake does not
    // provide; dialog_service does the same.
    EventLoop& event_loop() override { throw std::logic_error("no event loop in this test"); }
    // Matches only the single main webview, and returns null when the shell was built without a
    // main window; find_window works the same way.
    std::shared_ptr<WebView> find_webview(std::string_view label) const override {
        return webview_ && webview_->label() == label ? webview_ : nullptr;
    }
    std::shared_ptr<Window> find_window(std::string_view label) const override {
        return window_ && window_->label() == label ? window_ : nullptr;
    }
    Result<WindowBuilder> window_builder(const WindowSettings&) override {
        return Err("not in this test");
    }
    Result<MainWindow> build_window(WindowBuilder) override { return Err("not in this test"); }
    DialogService& dialog_service() override { throw std::logic_error("no dialogs in this test"); }
    AsyncRuntime& runtime() override { return AsyncRuntime::shared(); }
    std::shared_ptr<Component> component(std::string_view) const override { return nullptr; }
    // data_folder_unknown lets a test make this lookup fail with the fixed text unknown path.
    Result<std::filesystem::path> app_data_folder() const override {
        if (data_folder_unknown) return Err("unknown path");
        return data_folder_;
    }

    AppContext context_;
    std::filesystem::path data_folder_;
    bool data_folder_unknown = false;
    std::shared_ptr<RecordingWindow> window_;
    std::shared_ptr<RecordingWebView> webview_;

  private:
    // Declared last, so it is destroyed first and the folder tree goes away with the shell.
    TempFolder temp_;
};

// Records shortcut refreshes (display name and icon file) and report lines.
struct RecordingServices {
    struct Refresh {
        std::string display_name;
        std::optional<std::string> icon_file;
    };
    mutable std::mutex mutex;
    std::vector<Refresh> refreshes;
    std::vector<std::string> lines;
    // Runs inside each refresh, e.g. to look at the folder while it runs.
    std::function<void(const std::optional<std::string>&)> during_refresh;

    IconServices services() {
        // The callbacks capture this, so the RecordingServices must outlive every IconServices it
        // hands out.
        return IconServices{[this](std::string_view name, const std::optional<std::string>& icon) {
                                // during_refresh runs before the lock is taken, so it can inspect
                                // the folder without holding the lock; the refresh is recorded
                                // after it returns.
                                if (during_refresh) during_refresh(icon);
                                std::lock_guard lock(mutex);
                                refreshes.push_back({std::string(name), icon});
                            },
                            [this](std::string_view line) {
                                std::lock_guard lock(mutex);
                                lines.emplace_back(line);
                            }};
    }
    std::vector<std::string> reported() const {
        std::lock_guard lock(mutex);
        return lines;
    }
    std::vector<Refresh> refreshed() const {
        std::lock_guard lock(mutex);
        return refreshes;
    }
};

// A square test picture with a colour per row, as a PNG.
inline std::vector<std::uint8_t> test_png(std::uint32_t side, std::uint8_t shade = 0,
                                          bool opaque = true) {
    // Red follows the row, green the column and blue is the shade, so pictures with different
    // shades differ in their bytes.
    RgbaPicture picture{std::vector<std::uint8_t>(std::size_t(side) * side * 4), side};
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            std::uint8_t* px = &picture.bytes[(std::size_t(y) * side + x) * 4];
            px[0] = static_cast<std::uint8_t>(y * 255 / side);
            px[1] = static_cast<std::uint8_t>(x * 255 / side);
            px[2] = shade;
            // For a side of 16, the pixel at x = y = 15 gets alpha 30 × 255 / 32 = 239, and the
            // top-left pixel gets 0.
            px[3] = opaque ? 255 : static_cast<std::uint8_t>((x + y) * 255 / (2 * side));
        }
    }
    // The second argument is true only for the non-opaque picture. An encoding failure throws, so
    // the test stops instead of sending empty bytes.
    auto png = encode_png(picture, !opaque);
    if (!png) throw std::runtime_error(png.error());
    return *png;
}

// The whole file, or none when it cannot be read.
inline std::optional<std::string> file_text(const std::filesystem::path& path) {
    // Binary mode keeps the bytes unchanged, so they can be compared with the PNG that was sent.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The generated icon files in a folder, by name.
inline std::vector<std::string> icon_files(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code form makes a missing folder give an empty list instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("app-icon-") && name.ends_with(".ico")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace corvela::app_icon::testing

namespace corvela::app_icon::testing {

// What the page received for one command call.
class ReplyProbe {
  public:
    PageReply reply() {
        // The callback holds the shared state rather than the probe, so an answer that arrives
        // after the probe is gone still has somewhere to go.
        return PageReply([state = state_](Result<nlohmann::json> answer) {
            std::lock_guard lock(state->mutex);
            state->answer = std::move(answer);
            state->arrived.notify_all();
        });
    }
    // Waits up to `seconds` for the answer.
    std::optional<Result<nlohmann::json>> wait(double seconds = 10) const {
        std::unique_lock lock(state_->mutex);
        // The predicate covers spurious wake-ups and an answer that came before waiting began;
        // after a timeout the answer may still be empty.
        state_->arrived.wait_for(lock, std::chrono::duration<double>(seconds),
                                 [&] { return state_->answer.has_value(); });
        return state_->answer;
    }
    bool answered() const {
        std::lock_guard lock(state_->mutex);
        return state_->answer.has_value();
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable arrived;
        std::optional<Result<nlohmann::json>> answer;
    };
    // Each default-constructed probe gets its own state; copies of a probe share it.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

inline PageCommandCall command_call(std::string name, CommandArgs args,
                                    const std::shared_ptr<Shell>& shell, ReplyProbe& probe) {
    return PageCommandCall{std::move(name), std::move(args), nullptr, shell, probe.reply(), {}};
}

}  // namespace corvela::app_icon::testing

namespace corvela::app_icon::testing {

// Standard base64 with padding, for building command arguments.
inline std::string base64_encode(std::string_view bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            // Each group of up to three bytes is packed big-endian into 24 bits, with missing
            // bytes as zero.
            group = (group << 8) | (k < n ? static_cast<std::uint8_t>(bytes[i + k]) : 0);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            // n + 1 characters carry data and the rest are padding: for the single byte M,
            // 0x4D0000 gives T and Q, followed by ==.
            out += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return out;
}
inline std::string base64_encode(const std::vector<std::uint8_t>& bytes) {
    return base64_encode(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace corvela::app_icon::testing
