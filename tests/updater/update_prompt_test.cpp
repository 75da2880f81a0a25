// The restart prompt: its pass against fakes, and the whole thread against a fake shell
// with the real update service, a local HTTPS site and the real installer hand-over.

#include "main/update_prompt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "fixtures.h"
#include "test_https_server.h"
#include "test_launcher.h"

namespace corvela {
namespace {

using updater::testing::fixture;
using updater::testing::read_text;

// Builds an offer from one version string, used both parsed and as text. The string must parse
// because the result is dereferenced unchecked.
UpdateOffer offer(const std::string& version) {
    updater::ReleaseOffer release{*parse_version(version), version, {}, {}, "https://h/p", "s"};
    return {release, {1, 2, 3}};
}

// Answers each dialog with the next scripted answer, running a hook first.
class ScriptedDialogs : public DialogService {
  public:
    // Fills the title with the default so a test can see whether the prompt replaced it with
    // "Update ready".
    MessageDialog new_message_dialog(std::string message) const override {
        MessageDialog dialog;
        dialog.title = "Corvela";  // the default title, the package's name
        dialog.message = std::move(message);
        return dialog;
    }
    // The prompt must block on the answer, so any call to the non-waiting show fails the test.
    void show(MessageDialog, std::function<void(bool)>) override { ADD_FAILURE() << "not waited"; }
    bool show_and_wait(MessageDialog dialog) override {
        // The dialog is recorded under the lock and the hook runs before the answer is returned. A
        // hook can therefore change state between the question and the prompt's next step.
        std::lock_guard lock(mutex_);
        shown.push_back(dialog);
        if (before_answer) before_answer();
        return answer;
    }

    std::vector<MessageDialog> shown;
    bool answer = false;
    std::function<void()> before_answer;

  private:
    std::mutex mutex_;
};

// Counts and records every callback of the prompt, so a test can check what happened and in what
// order.
struct Recorder {
    int downloads = 0;
    std::vector<std::chrono::seconds> sleeps;
    std::vector<std::string> installed;  // the versions handed to the installer
};

// Returns the download, sleep and install callbacks, in that order. Each download returns the same
// result. The callbacks hold `record` by reference, so it must outlive the prompt run.
UpdatePrompt recording_prompt(Recorder& record, std::optional<UpdateOffer> result,
                              std::function<void()> on_sleep = {}) {
    return {
        [&record, result] {
            ++record.downloads;
            return result;
        },
        [&record, on_sleep](std::chrono::seconds pause) {
            record.sleeps.push_back(pause);
            if (on_sleep) on_sleep();
        },
        [&record](UpdateOffer offer) { record.installed.push_back(offer.release.version_text); },
    };
}

// Even with in_test true there is no sleep: with nothing downloaded the prompt ends before it
// would wait.
TEST(UpdatePromptTest, NothingDownloadedMeansNoDialog) {
    Recorder record;
    ScriptedDialogs dialogs;
    std::atomic<bool> in_test{true};
    run_update_prompt(recording_prompt(record, std::nullopt), dialogs, "Corvela", in_test);
    EXPECT_EQ(record.downloads, 1);
    EXPECT_TRUE(record.sleeps.empty());
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(record.installed.empty());
}

TEST(UpdatePromptTest, TheDialogAsksOnceAndOnlyRestartNowInstalls) {
    // Runs both answers with fresh state, so exactly one dialog appears either way and only true
    // installs.
    for (bool answer : {true, false}) {
        Recorder record;
        ScriptedDialogs dialogs;
        dialogs.answer = answer;
        std::atomic<bool> in_test{false};
        run_update_prompt(recording_prompt(record, offer("1.2.3")), dialogs, "Corvela", in_test);

        ASSERT_EQ(dialogs.shown.size(), 1u);
        const MessageDialog& dialog = dialogs.shown[0];
        EXPECT_EQ(dialog.title, "Update ready");
        EXPECT_EQ(dialog.message,
                  "Corvela 1.2.3 is ready. Restart now to update? It takes a few seconds.");
        EXPECT_EQ(dialog.ok_label, "Restart now");
        EXPECT_EQ(dialog.cancel_label, std::optional<std::string>("Later"));
        EXPECT_EQ(dialog.kind, DialogKind::Info);
        EXPECT_TRUE(record.sleeps.empty());  // outside a test the offer follows at once
        EXPECT_EQ(record.installed,
                  answer ? std::vector<std::string>{"1.2.3"} : std::vector<std::string>{});
    }
}

// The hook counts down on each sleep and clears in_test on the third. Traced: 3 goes to 2, then 1,
// then 0 with the flag cleared, so three 5-second pauses come before the single dialog.
TEST(UpdatePromptTest, TheOfferWaitsForTheTestToEndCheckingEveryFiveSeconds) {
    Recorder record;
    ScriptedDialogs dialogs;
    dialogs.answer = true;
    std::atomic<bool> in_test{true};
    int checks_left = 3;
    run_update_prompt(recording_prompt(record, offer("2.0.0"),
                                       [&] {
                                           // No dialog while the test is open.
                                           EXPECT_TRUE(dialogs.shown.empty());
                                           if (--checks_left == 0) in_test = false;
                                       }),
                      dialogs, "Corvela", in_test);
    EXPECT_EQ(record.sleeps, std::vector<std::chrono::seconds>(3, std::chrono::seconds(5)));
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(record.installed, std::vector<std::string>{"2.0.0"});
}

// The hook opens a test while the question is shown. Even with the answer true, the install is
// skipped, and one download shows the prompt does not try again.
TEST(UpdatePromptTest, ATestOpenedDuringTheQuestionBlocksTheInstall) {
    Recorder record;
    ScriptedDialogs dialogs;
    dialogs.answer = true;
    std::atomic<bool> in_test{false};
    dialogs.before_answer = [&] { in_test = true; };
    run_update_prompt(recording_prompt(record, offer("1.2.3")), dialogs, "Corvela", in_test);
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(record.installed.empty());
    EXPECT_EQ(record.downloads, 1);  // no second attempt
}

// A shell with the real run time and the update component, fake dialogs and nothing else.
class FakeShell : public Shell {
  public:
    // Only the context, the run time and the updater component are real. The window and event-loop
    // members throw or return errors or null, so any use of them on this path shows up in the
    // test.
    explicit FakeShell(std::shared_ptr<Component> updater) : updater_(std::move(updater)) {
        context_.package = PackageIdentity{"Corvela", *parse_version("1.0.0")};
    }
    const AppContext& context() const override { return context_; }
    EventLoop& event_loop() override { throw std::logic_error("no event loop here"); }
    std::shared_ptr<WebView> find_webview(std::string_view) const override { return nullptr; }
    std::shared_ptr<Window> find_window(std::string_view) const override { return nullptr; }
    Result<WindowBuilder> window_builder(const WindowSettings&) override { return Err("none"); }
    Result<MainWindow> build_window(WindowBuilder) override { return Err("none"); }
    DialogService& dialog_service() override {
        // Lets a test make the prompt's own thread throw when it reaches for dialogs.
        if (throw_on_dialogs) throw std::runtime_error("the dialog service is gone");
        return dialogs;
    }
    AsyncRuntime& runtime() override { return runtime_; }
    std::shared_ptr<Component> component(std::string_view name) const override {
        if (throw_on_component) throw std::runtime_error("broken component table");
        // Only the name "updater" resolves; a null component makes the prompt find no updater.
        return name == "updater" ? updater_ : nullptr;
    }
    Result<std::filesystem::path> app_data_folder() const override { return Err("none"); }

    ScriptedDialogs dialogs;
    bool throw_on_dialogs = false;
    bool throw_on_component = false;

  private:
    AppContext context_;
    std::shared_ptr<Component> updater_;
    AsyncRuntime runtime_{2};
};

class UpdatePromptThreadTest : public ::testing::Test {
  protected:
    // Writes an installer script that leaves a marker, signs it with the test key and a
    // version:1.2.3 trusted comment, and serves it. The manifest says "v1.2.3", so the prefix must
    // match the signed version.
    void SetUp() override {
        char folder[] = "/tmp/corvela-prompt-test-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        folder_ = folder;
        marker_ = folder_ / "installer-ran";
        // The package is an installer script that leaves a marker, signed with the test key.
        std::string script = "#!/bin/sh\ntouch '" + marker_.string() + "'\n";
        std::filesystem::path package = folder_ / "installer.sh";
        std::ofstream(package) << script;
        std::string sign = "minisign -S -q -s '" + fixture("test.key").string() + "' -m '" +
                           package.string() + "' -t 'version:1.2.3'";
        // Needs the minisign tool on PATH and the test key fixture; a nonzero exit stops the test.
        ASSERT_EQ(std::system(sign.c_str()), 0);
        server_.put("/pkg/installer.sh", script);
        nlohmann::json manifest{
            {"version", "v1.2.3"},
            {"url", server_.url("/pkg/installer.sh")},
            {"signature", updater::testing::base64(read_text(package.string() + ".minisig"))}};
        server_.put("/downloads/latest.json", manifest.dump());
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Builds the real update component with the test CA. Its launcher factory returns a
    // TestLauncher that counts exits in exits_ and throws instead of ending the process. init gets
    // the settings as JSON, as the shell would pass them.
    std::shared_ptr<FakeShell> shell(const std::string& endpoint) {
        updater::UpdaterOptions options;
        options.ca_file = server_.ca_file();
        auto component = std::make_shared<UpdateComponent>(options, [this] {
            return std::make_unique<updater::testing::TestLauncher>(std::vector<std::string>{},
                                                                    &exits_);
        });
        nlohmann::json settings{{"endpoints", {server_.url(endpoint)}},
                                {"pubkey", read_text(fixture("test.pub.b64"))},
                                {"windows", {{"installMode", "passive"}}}};
        auto fake = std::make_shared<FakeShell>(component);
        Status init = component->init(fake, settings);
        EXPECT_TRUE(init.ok()) << init.error();
        return fake;
    }

    // A fixture member, so each test starts its own server and its own site.
    updater::testing::TestHttpsServer server_;
    std::filesystem::path folder_;
    std::filesystem::path marker_;
    std::atomic<int> exits_{0};
};

TEST_F(UpdatePromptThreadTest, RestartNowRunsTheVerifiedInstallerAndEndsTheProcess) {
    auto fake = shell("/downloads/latest.json");
    fake->dialogs.answer = true;
    update_prompt_thread_entry(fake, make_shared_flag());
    ASSERT_EQ(fake->dialogs.shown.size(), 1u);
    EXPECT_EQ(fake->dialogs.shown[0].message,
              "Corvela 1.2.3 is ready. Restart now to update? It takes a few seconds.");
    // One counted exit shows the installer hand-over was reached. The call still returned, so the
    // thrown ExitedForInstaller did not escape it.
    EXPECT_EQ(exits_, 1);
    // The installer runs as a separate process, so the marker is polled up to 200 times 25 ms,
    // five seconds in all.
    for (int i = 0; i < 200 && !std::filesystem::exists(marker_); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_TRUE(std::filesystem::exists(marker_));
}

TEST_F(UpdatePromptThreadTest, LaterRunsNothing) {
    auto fake = shell("/downloads/latest.json");
    fake->dialogs.answer = false;
    update_prompt_thread_entry(fake, make_shared_flag());
    EXPECT_EQ(fake->dialogs.shown.size(), 1u);
    EXPECT_EQ(exits_, 0);
    // Gives an installer started by mistake time to leave the marker before its absence is
    // asserted.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(marker_));
}

TEST_F(UpdatePromptThreadTest, FailuresAreSilentAndNothingEscapesTheThread) {
    // 204 means no update and 500 a failed check; neither may show a dialog.
    auto no_update = shell("/status/204");
    update_prompt_thread_entry(no_update, make_shared_flag());
    EXPECT_TRUE(no_update->dialogs.shown.empty());

    auto unreachable = shell("/status/500");
    update_prompt_thread_entry(unreachable, make_shared_flag());
    EXPECT_TRUE(unreachable->dialogs.shown.empty());

    // Thrown inside the run time's task: taken as no update.
    auto broken_component = shell("/downloads/latest.json");
    broken_component->throw_on_component = true;
    update_prompt_thread_entry(broken_component, make_shared_flag());
    EXPECT_TRUE(broken_component->dialogs.shown.empty());

    // Thrown on the prompt's own thread: caught by the thread's start routine.
    auto broken_dialogs = shell("/downloads/latest.json");
    broken_dialogs->throw_on_dialogs = true;
    EXPECT_NO_THROW(update_prompt_thread_entry(broken_dialogs, make_shared_flag()));
    EXPECT_EQ(exits_, 0);
}

// init rejects null settings and an empty endpoint list. Unlike the check suite's "no endpoint at
// all" case, this failure comes before any updater exists.
TEST_F(UpdatePromptThreadTest, AnUnreadableEntryFailsTheComponent) {
    UpdateComponent component;
    auto fake = std::make_shared<FakeShell>(nullptr);
    EXPECT_FALSE(component.init(fake, nullptr).ok());
    // The failed inits leave nothing in the shell: FakeShell was built with a null updater, so the
    // prompt below finds none.
    EXPECT_FALSE(component.init(fake, nlohmann::json{{"endpoints", nlohmann::json::array()}}).ok());
    // Without the component the prompt finds no updater and stays silent.
    update_prompt_thread_entry(fake, make_shared_flag());
    EXPECT_TRUE(fake->dialogs.shown.empty());
}

}  // namespace
}  // namespace corvela
