// Web view controls drawn by WebKitGTK.
#include "platform/ui/toolkit_web_view.h"

#include <webkit2/webkit2.h>

#include <optional>

#include "platform/ui/web_view.h"

namespace win {
namespace {

constexpr const char* kControlKey = "solvenk-control";
constexpr const char* kRemoteKey = "solvenk-remote";

// Shown in place of the engine's own error page, which would print the
// failed address, and with it the account parameters of its query.
constexpr const char* kFailedPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
    "<body><p>ページを表示できませんでした。</p></body></html>";

Hwnd ControlOf(WebKitWebView* view) {
    return static_cast<Hwnd>(g_object_get_data(G_OBJECT(view), kControlKey));
}

bool Remote(WebKitWebView* view) {
    return g_object_get_data(G_OBJECT(view), kRemoteKey) != nullptr;
}

const char* RequestUri(WebKitNavigationPolicyDecision* decision) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(decision);
    return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    const std::string uri = RequestUri(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // The view has no windows of its own: a link the owner does not take
        // opens in place, when it may.
        webkit_policy_decision_ignore(decision);
        if (!ReportWebNewWindow(ControlOf(view), uri) && WebAddressAllowed(uri, Remote(view)))
            webkit_web_view_load_uri(view, uri.c_str());
        return TRUE;
    }
    // The blank page of a refused address and the failure page.
    if (uri == "about:blank") return FALSE;
    if (WebAddressAllowed(uri, Remote(view))) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* failing_uri, GError* error,
                      gpointer) {
    // A load replaced by another, or refused above, is no failure of the page.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
        return TRUE;
    ReportWebNavigateError(ControlOf(view), std::nullopt,
                           failing_uri != nullptr ? failing_uri : "");
    webkit_web_view_load_html(view, kFailedPage, "about:blank");
    return TRUE;
}

// A server that answered with an error status: the page shows what it sent,
// and the owner hears of it.
void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
    WebKitURIResponse* response =
        resource != nullptr ? webkit_web_resource_get_response(resource) : nullptr;
    if (response == nullptr) return;
    const guint status = webkit_uri_response_get_status_code(response);
    if (status < 400) return;
    const gchar* uri = webkit_uri_response_get_uri(response);
    ReportWebNavigateError(ControlOf(view), static_cast<std::int32_t>(status),
                           uri != nullptr ? uri : "");
}

}  // namespace

GtkWidget* BuildToolkitWebView(Hwnd control) {
    GtkWidget* widget = webkit_web_view_new();
    g_object_set_data(G_OBJECT(widget), kControlKey, control);
    g_signal_connect(widget, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
    g_signal_connect(widget, "load-failed", G_CALLBACK(OnLoadFailed), nullptr);
    g_signal_connect(widget, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
    return widget;
}

void LoadToolkitWebView(GtkWidget* widget, const std::string& address, bool remote) {
    WebKitWebView* view = WEBKIT_WEB_VIEW(widget);
    g_object_set_data(G_OBJECT(view), kRemoteKey, remote ? view : nullptr);
    webkit_web_view_load_uri(view,
                             WebAddressAllowed(address, remote) ? address.c_str() : "about:blank");
}

std::string ToolkitWebViewAddress(GtkWidget* view) {
    const gchar* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view));
    return uri != nullptr ? uri : "";
}

}  // namespace win
