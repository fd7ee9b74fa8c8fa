// Web view controls drawn by WebKitGTK. The engine is loaded when the first
// web view is built, not linked: its library and the dozens it pulls in
// would otherwise be loaded and relocated at every start of the program,
// display or not, before the first frame.
#include "platform/ui/toolkit_web_view.h"

#include <dlfcn.h>
#include <webkit2/webkit2.h>

#include <optional>

#include "platform/ui/web_view.h"

namespace win {
namespace {

constexpr const char* kEngineLibrary = "libwebkit2gtk-4.1.so.0";
constexpr const char* kControlKey = "solvenk-control";
constexpr const char* kRemoteKey = "solvenk-remote";

// Shown in place of the engine's own error page, which would print the
// failed address, and with it the account parameters of its query. UTF-8,
// as the page says (a plain literal would be code page 932 here).
constexpr const char8_t* kFailedPage =
    u8"<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
    u8"<body><p>ページを表示できませんでした。</p></body></html>";

// The engine's functions this view calls, from the loaded library.
struct Engine {
    decltype(&webkit_web_view_new) web_view_new = nullptr;
    decltype(&webkit_web_view_load_uri) load_uri = nullptr;
    decltype(&webkit_web_view_load_html) load_html = nullptr;
    decltype(&webkit_web_view_get_uri) get_uri = nullptr;
    decltype(&webkit_web_view_get_main_resource) get_main_resource = nullptr;
    decltype(&webkit_web_resource_get_response) get_response = nullptr;
    decltype(&webkit_uri_response_get_status_code) get_status_code = nullptr;
    decltype(&webkit_uri_response_get_uri) response_uri = nullptr;
    decltype(&webkit_navigation_policy_decision_get_navigation_action) navigation_action = nullptr;
    decltype(&webkit_navigation_action_get_request) action_request = nullptr;
    decltype(&webkit_uri_request_get_uri) request_uri = nullptr;
    decltype(&webkit_policy_decision_ignore) ignore = nullptr;
    decltype(&webkit_network_error_quark) network_error = nullptr;
    decltype(&webkit_policy_error_quark) policy_error = nullptr;
};

template <typename Function>
bool Bind(void* library, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(dlsym(library, name));
    return *function != nullptr;
}

// The engine, loaded on the first call; null when its library or one of
// its functions is missing. The library stays loaded for the process.
const Engine* LoadedEngine() {
    static const std::optional<Engine> engine = []() -> std::optional<Engine> {
        void* library = dlopen(kEngineLibrary, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return std::nullopt;
        Engine e;
        const bool bound =
            Bind(library, "webkit_web_view_new", &e.web_view_new) &&
            Bind(library, "webkit_web_view_load_uri", &e.load_uri) &&
            Bind(library, "webkit_web_view_load_html", &e.load_html) &&
            Bind(library, "webkit_web_view_get_uri", &e.get_uri) &&
            Bind(library, "webkit_web_view_get_main_resource", &e.get_main_resource) &&
            Bind(library, "webkit_web_resource_get_response", &e.get_response) &&
            Bind(library, "webkit_uri_response_get_status_code", &e.get_status_code) &&
            Bind(library, "webkit_uri_response_get_uri", &e.response_uri) &&
            Bind(library, "webkit_navigation_policy_decision_get_navigation_action",
                 &e.navigation_action) &&
            Bind(library, "webkit_navigation_action_get_request", &e.action_request) &&
            Bind(library, "webkit_uri_request_get_uri", &e.request_uri) &&
            Bind(library, "webkit_policy_decision_ignore", &e.ignore) &&
            Bind(library, "webkit_network_error_quark", &e.network_error) &&
            Bind(library, "webkit_policy_error_quark", &e.policy_error);
        if (!bound) return std::nullopt;
        return e;
    }();
    return engine ? &*engine : nullptr;
}

// The engine's objects by plain casts: its checked-cast macros call type
// functions that are not linked.
WebKitWebView* AsView(GtkWidget* widget) {
    return reinterpret_cast<WebKitWebView*>(widget);
}

Hwnd ControlOf(WebKitWebView* view) {
    return static_cast<Hwnd>(g_object_get_data(G_OBJECT(view), kControlKey));
}

bool Remote(WebKitWebView* view) {
    return g_object_get_data(G_OBJECT(view), kRemoteKey) != nullptr;
}

gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
    const Engine& engine = *LoadedEngine();
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action =
        engine.navigation_action(reinterpret_cast<WebKitNavigationPolicyDecision*>(decision));
    const std::string uri = engine.request_uri(engine.action_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // The view has no windows of its own: a link the owner does not take
        // opens in place, when it may.
        engine.ignore(decision);
        if (!ReportWebNewWindow(ControlOf(view), uri) && WebAddressAllowed(uri, Remote(view)))
            engine.load_uri(view, uri.c_str());
        return TRUE;
    }
    // The blank page of a refused address and the failure page.
    if (uri == "about:blank") return FALSE;
    if (WebAddressAllowed(uri, Remote(view))) return FALSE;
    engine.ignore(decision);
    return TRUE;
}

gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* failing_uri, GError* error,
                      gpointer) {
    const Engine& engine = *LoadedEngine();
    // A load replaced by another, or refused above, is no failure of the page.
    if (g_error_matches(error, engine.network_error(), WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, engine.policy_error(),
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
        return TRUE;
    ReportWebNavigateError(ControlOf(view), std::nullopt,
                           failing_uri != nullptr ? failing_uri : "");
    engine.load_html(view, reinterpret_cast<const char*>(kFailedPage), "about:blank");
    return TRUE;
}

// A server that answered with an error status: the page shows what it sent,
// and the owner hears of it.
void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    const Engine& engine = *LoadedEngine();
    WebKitWebResource* resource = engine.get_main_resource(view);
    WebKitURIResponse* response = resource != nullptr ? engine.get_response(resource) : nullptr;
    if (response == nullptr) return;
    const guint status = engine.get_status_code(response);
    if (status < 400) return;
    const gchar* uri = engine.response_uri(response);
    ReportWebNavigateError(ControlOf(view), static_cast<std::int32_t>(status),
                           uri != nullptr ? uri : "");
}

}  // namespace

GtkWidget* BuildToolkitWebView(Hwnd control) {
    const Engine* engine = LoadedEngine();
    // Without the engine the control is an empty area.
    if (engine == nullptr) return gtk_drawing_area_new();
    GtkWidget* widget = engine->web_view_new();
    g_object_set_data(G_OBJECT(widget), kControlKey, control);
    g_signal_connect(widget, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
    g_signal_connect(widget, "load-failed", G_CALLBACK(OnLoadFailed), nullptr);
    g_signal_connect(widget, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
    return widget;
}

void LoadToolkitWebView(GtkWidget* widget, const std::string& address, bool remote) {
    const Engine* engine = LoadedEngine();
    if (engine == nullptr || GTK_IS_DRAWING_AREA(widget)) return;
    WebKitWebView* view = AsView(widget);
    g_object_set_data(G_OBJECT(view), kRemoteKey, remote ? view : nullptr);
    engine->load_uri(view, WebAddressAllowed(address, remote) ? address.c_str() : "about:blank");
}

std::string ToolkitWebViewAddress(GtkWidget* widget) {
    const Engine* engine = LoadedEngine();
    if (engine == nullptr || GTK_IS_DRAWING_AREA(widget)) return {};
    const gchar* uri = engine->get_uri(AsView(widget));
    return uri != nullptr ? uri : "";
}

}  // namespace win
