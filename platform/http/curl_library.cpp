// Loading libcurl on first use.
#include "platform/http/curl_library.h"

#include <dlfcn.h>

#include <optional>

namespace http {
namespace {

// Resolves libcurl at run time: Load opens the shared object, Bind fills the function table one
// symbol name at a time, and LoadedCurl keeps the outcome in a static. The result is all or
// nothing, so a caller gets either a table with every pointer set, after global initialisation, or
// null.
constexpr const char* kCurlLibrary = "libcurl.so.4";

// The pointer type comes from the destination, so nothing checks that `name` matches it; a wrong
// pairing would compile and go wrong only when called.
template <typename Function>
bool Bind(void* library, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(dlsym(library, name));
    return *function != nullptr;
}

std::optional<CurlLibrary> Load() {
    // RTLD_NOW makes unresolved function symbols fail here instead of in the middle of an
    // exchange; RTLD_LOCAL keeps the library's symbols from satisfying lookups of objects loaded
    // later.
    void* library = dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return std::nullopt;
    CurlLibrary curl;
    decltype(&curl_global_init) global_init = nullptr;
    const bool bound = Bind(library, "curl_global_init", &global_init) &&
                       Bind(library, "curl_easy_init", &curl.easy_init) &&
                       Bind(library, "curl_easy_cleanup", &curl.easy_cleanup) &&
                       Bind(library, "curl_easy_setopt", &curl.easy_setopt) &&
                       Bind(library, "curl_easy_getinfo", &curl.easy_getinfo) &&
                       Bind(library, "curl_multi_init", &curl.multi_init) &&
                       Bind(library, "curl_multi_cleanup", &curl.multi_cleanup) &&
                       Bind(library, "curl_multi_add_handle", &curl.multi_add_handle) &&
                       Bind(library, "curl_multi_remove_handle", &curl.multi_remove_handle) &&
                       Bind(library, "curl_multi_perform", &curl.multi_perform) &&
                       Bind(library, "curl_multi_poll", &curl.multi_poll) &&
                       Bind(library, "curl_multi_info_read", &curl.multi_info_read) &&
                       Bind(library, "curl_slist_append", &curl.slist_append) &&
                       Bind(library, "curl_slist_free_all", &curl.slist_free_all);
    // The library stays loaded even when unusable: a half-bound library is
    // not retried, and closing it could run its destructors under a caller.
    if (!bound || global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return std::nullopt;
    return curl;
}

}  // namespace

const CurlLibrary* LoadedCurl() {
    // Initialised once, by whichever thread asks first.
    static const std::optional<CurlLibrary> curl = Load();
    return curl ? &*curl : nullptr;
}

}  // namespace http
