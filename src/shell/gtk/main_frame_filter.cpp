/*
 * Installs the compiled main-frame rule list asynchronously and adds two engine helpers that go
 * with it. install_main_frame_filter starts a save in the filter store and passes a heap
 * PendingFilter through the call's user data. filter_saved takes it back, adds the compiled filter
 * to the content manager and reports the outcome once through done. The other two functions
 * recognise a load the rule list stopped and switch off link preconnect.
 */
#include "shell/gtk/main_frame_filter.h"

#include <memory>
#include <string_view>

#include "shell/gtk/gobject_ptr.h"

namespace corvela::gtk {

namespace {

constexpr const char* kFilterIdentifier = "main-frame-hosts";
// The engine reports a load its content rules stopped in the policy domain with this code;
// the public enumeration has no name for it.
constexpr int kBlockedByContentRules = 104;
constexpr std::string_view kLinkPreconnect = "LinkPreconnect";

// Carries the content manager, held by its own reference so it lives until the save finishes, and
// the caller's callback across the asynchronous save.
struct PendingFilter {
    GObjectPtr<WebKitUserContentManager> content;
    std::function<void(bool)> done;
};

void filter_saved(GObject* store, GAsyncResult* result, gpointer data) {
    // Adopting the pointer here frees the PendingFilter on every path out of the callback.
    std::unique_ptr<PendingFilter> pending(static_cast<PendingFilter*>(data));
    GError* error = nullptr;
    WebKitUserContentFilter* filter = webkit_user_content_filter_store_save_finish(
        WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
    if (error != nullptr) g_error_free(error);
    // Success is judged by the returned filter alone; an error is only freed, and done then gets
    // false.
    if (filter != nullptr) {
        webkit_user_content_manager_add_filter(pending->content.get(), filter);
        webkit_user_content_filter_unref(filter);
    }
    g_object_unref(store);
    pending->done(filter != nullptr);
}

}  // namespace

void install_main_frame_filter(WebKitUserContentManager* content,
                               const std::filesystem::path& store_folder, const std::string& rules,
                               std::function<void(bool installed)> done) {
    // The store keeps its own reference until the save has finished.
    WebKitUserContentFilterStore* store =
        webkit_user_content_filter_store_new(store_folder.c_str());
    GBytes* source = g_bytes_new(rules.data(), rules.size());
    auto* pending = new PendingFilter{retain(content), std::move(done)};
    webkit_user_content_filter_store_save(store, kFilterIdentifier, source, nullptr, filter_saved,
                                          pending);
    g_bytes_unref(source);
}

bool is_blocked_by_rule_list(const GError* error) {
    return error != nullptr && g_error_matches(error, WEBKIT_POLICY_ERROR, kBlockedByContentRules);
}

void disable_link_preconnect(WebKitSettings* settings) {
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (webkit_feature_get_identifier(feature) == kLinkPreconnect) {
            webkit_settings_set_feature_enabled(settings, feature, FALSE);
        }
    }
    webkit_feature_list_unref(features);
}

}  // namespace corvela::gtk
