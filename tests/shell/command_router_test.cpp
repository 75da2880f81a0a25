/*
 * Checks CommandRouter, which takes a page's command call, checks it against access rules built
 * from grant declarations, and then hands it to a dispatcher function or to a named component.
 * Each test builds the rules with access_for and puts a recording dispatcher or RecordingComponent
 * behind a router. It then sends calls through the fixture's route helper, which builds a
 * PageCommandCall for a given page address in window "main" and catches the answer that comes back
 * through the PageReply. From the refusal texts and from what the dispatcher and component were
 * handed, the tests tell a refusal by the access rules apart from a name that nobody takes.
 */
#include "shell/command_router.h"

#include <gtest/gtest.h>

#include "config/build_settings.h"
#include "config/edition.h"
#include "shell/webview.h"

namespace corvela {
namespace {

// Gives each call a webview labelled "main", the same as the window label that route passes, while
// the other overrides return nothing useful.
class LabelledWebView : public WebView {
  public:
    const std::string& label() const override { return label_; }
    std::shared_ptr<Window> window() const override { return nullptr; }
    Result<Url> current_url() const override { return Err("not used"); }
    Status set_permission_state(std::string, PermissionKind, PermissionAnswer) override {
        return {};
    }

  private:
    std::string label_ = "main";
};

// A component named "dialog" that records every command it is handed, answers true for "message"
// and returns false for any other name, so the router's not-found path can be seen.
class RecordingComponent : public Component {
  public:
    std::string_view name() const override { return "dialog"; }
    bool handle_command(std::string_view command, PageCommandCall&& call) override {
        commands.emplace_back(command);
        if (command != "message") return false;
        call.reply.resolve(true);
        return true;
    }
    std::vector<std::string> commands;
};

// Shared with the reply callback so the answer outlives the PageCommandCall that route moves into
// the router, and it stays empty if no reply ever came.
struct Answer {
    std::optional<Result<nlohmann::json>> value;
};

struct Routed {
    std::vector<std::string> dispatched;
    // How many grants each dispatched call carried, in dispatch order.
    std::vector<std::size_t> grant_counts;
};

// Builds access rules from the built-in permission manifests plus the given grant declarations,
// and fails the current test if the grant table cannot be built.
AccessControl access_for(const std::vector<GrantDeclaration>& grants) {
    auto manifests = built_in_permission_manifests();
    auto table = build_grant_table(manifests, grants);
    EXPECT_TRUE(table.ok()) << (table.ok() ? "" : table.error());
    return AccessControl(std::move(manifests), std::move(*table));
}

class CommandRouterTest : public ::testing::Test {
  protected:
    // Routes one call from the given page in window "main"; returns the page's answer.
    Result<nlohmann::json> route(const CommandRouter& router, const std::string& command,
                                 const std::string& page) {
        auto answer = std::make_shared<Answer>();
        PageCommandCall call{command,
                             nlohmann::json{{"title", "x"}},
                             std::make_shared<LabelledWebView>(),
                             nullptr,
                             PageReply([answer](Result<nlohmann::json> a) { answer->value = a; }),
                             {}};
        // An empty or unparsable page address gives a null URL pointer, which the last check of
        // the grant test uses as the unknown-page case.
        auto url = Url::parse(page);
        router.route(std::move(call), "main", url ? &*url : nullptr);
        EXPECT_TRUE(answer->value.has_value()) << command << " was not answered";
        // An unanswered call is flagged by the EXPECT above and returned as the error
        // "unanswered", so the caller's own assertions fail too.
        return answer->value.value_or(Err("unanswered"));
    }

    // Records each call's name and grant count; with takes false it leaves the call unanswered and
    // returns false, which the router reports as "not found".
    CommandDispatcher recording_dispatcher(bool takes) {
        return [this, takes](PageCommandCall&& call) {
            routed.dispatched.push_back(call.name);
            routed.grant_counts.push_back(call.grants.size());
            if (!takes) return false;
            call.reply.resolve(nullptr);
            return true;
        };
    }

    Routed routed;
    const std::string service_page = "https://" + std::string(kServiceHost) + "/login";
};

TEST_F(CommandRouterTest, AnEmptyGrantTableRefusesEveryCommandBeforeDispatch) {
    const AccessControl access = access_for({});
    auto dialog = std::make_shared<RecordingComponent>();
    CommandRouter router(access, recording_dispatcher(true), {dialog});
    // A component command and a made-up name are refused like the app commands, so the access
    // check comes before any name lookup.
    for (const std::string command :
         {"set_app_icon", "set_app_title", "plugin:dialog|message", "anything"}) {
        auto answer = route(router, command, service_page);
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error(), "Command " + command + " not allowed by ACL");
    }
    EXPECT_TRUE(routed.dispatched.empty());
    EXPECT_TRUE(dialog->commands.empty());
}

TEST_F(CommandRouterTest, GrantedCommandsReachTheDispatcherWithTheirGrants) {
    const AccessControl access = access_for(institute_edition().grants);
    CommandRouter router(access, recording_dispatcher(true), {});
    EXPECT_TRUE(route(router, "set_app_title", service_page).ok());
    EXPECT_TRUE(route(router, "set_app_icon", service_page).ok());
    EXPECT_EQ(routed.dispatched, (std::vector<std::string>{"set_app_title", "set_app_icon"}));
    // With the institute grants each of the two commands arrived carrying exactly one grant.
    EXPECT_EQ(routed.grant_counts, (std::vector<std::size_t>{1, 1}));

    // The grant is for the service's own https pages only.
    const std::string www = "https://www." + std::string(kServiceHost) + "/login";
    auto refused = route(router, "set_app_title", www);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Command set_app_title not allowed by ACL");
    // A call whose page address is unknown is never taken for the service's page.
    auto unknown = route(router, "set_app_title", "");
    ASSERT_FALSE(unknown.ok());
}

TEST_F(CommandRouterTest, ANameTheDispatcherDoesNotTakeIsNotFound) {
    const AccessControl access = access_for(institute_edition().grants);
    CommandRouter router(access, recording_dispatcher(false), {});
    auto answer = route(router, "set_app_title", service_page);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "Command set_app_title not found");
}

TEST_F(CommandRouterTest, ComponentCommandsGoToTheirComponent) {
    // Declares the dialog's message and open permissions for the service's https pages in window
    // "main".
    GrantDeclaration dialogs{{"dialog:allow-message", "dialog:allow-open"},
                             "https://" + std::string(kServiceHost) + "/*",
                             {"main"},
                             {}};
    const AccessControl access = access_for({dialogs});
    auto dialog = std::make_shared<RecordingComponent>();
    CommandRouter router(access, recording_dispatcher(true), {dialog});

    auto shown = route(router, "plugin:dialog|message", service_page);
    ASSERT_TRUE(shown.ok());
    EXPECT_EQ(*shown, nlohmann::json(true));

    // The component is asked about "open" but returns false, so the router answers not found and
    // never passes the call to the dispatcher.
    auto unknown = route(router, "plugin:dialog|open", service_page);
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error(), "Command plugin:dialog|open not found");
    // The component receives the bare command names, without the "plugin:dialog|" prefix.
    EXPECT_EQ(dialog->commands, (std::vector<std::string>{"message", "open"}));
    EXPECT_TRUE(routed.dispatched.empty());
}

}  // namespace
}  // namespace corvela
