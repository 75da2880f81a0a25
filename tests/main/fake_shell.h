#pragma once
// Small stand-ins for the shell's windows, web views and dialog service that record what
// the program asked of them.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "shell/dialog.h"
#include "shell/webview.h"
#include "shell/window.h"

namespace corvela::testing {

class FakeWebView : public WebView {
  public:
    explicit FakeWebView(Result<Url> page = Err("not loaded")) : page_(std::move(page)) {}

    const std::string& label() const override { return label_; }
    std::shared_ptr<Window> window() const override { return nullptr; }
    Result<Url> current_url() const override {
        ++url_reads;
        return page_;
    }
    Status set_permission_state(std::string origin, PermissionKind kind,
                                PermissionAnswer state) override {
        permission_states.emplace_back(std::move(origin), kind, state);
        if (fail_permission_states) return Err("not supported");
        return {};
    }

    mutable int url_reads = 0;
    bool fail_permission_states = false;
    std::vector<std::tuple<std::string, PermissionKind, PermissionAnswer>> permission_states;

  private:
    std::string label_ = "main";
    Result<Url> page_;
};

class FakeWindow : public Window {
  public:
    const std::string& label() const override { return label_; }
    Status show() override { return {}; }
    Status maximize() override { return {}; }
    Status focus() override { return {}; }
    Status set_title(std::string) override { return {}; }
    Status set_icon(IconImage) override { return {}; }
    Status destroy() override {
        ++destroy_calls;
        if (on_destroy) on_destroy();
        if (gone) return Err("the window is gone");
        gone = true;
        return {};
    }
    std::shared_ptr<WebView> webview() const override { return nullptr; }

    int destroy_calls = 0;
    bool gone = false;
    std::function<void()> on_destroy;

  private:
    std::string label_ = "main";
};

// Keeps each shown dialog with its answer callback, so a test answers when it likes.
class FakeDialogService : public DialogService {
  public:
    MessageDialog new_message_dialog(std::string message) const override {
        MessageDialog dialog;
        dialog.title = "Corvela";
        dialog.message = std::move(message);
        return dialog;
    }
    void show(MessageDialog dialog, std::function<void(bool)> on_answer) override {
        std::lock_guard lock(mutex_);
        shown.push_back({std::move(dialog), std::move(on_answer)});
    }
    bool show_and_wait(MessageDialog dialog) override {
        std::lock_guard lock(mutex_);
        shown.push_back({std::move(dialog), nullptr});
        return false;
    }

    struct Shown {
        MessageDialog dialog;
        std::function<void(bool)> on_answer;
    };
    std::vector<Shown> shown;

  private:
    std::mutex mutex_;
};

}  // namespace corvela::testing
