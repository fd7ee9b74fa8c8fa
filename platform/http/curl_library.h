// libcurl, loaded when the first exchange asks for it rather than linked:
// the library and the TLS, Kerberos and LDAP libraries it pulls in would
// otherwise be loaded, relocated and initialised at every start of the
// program, though network use is off by default.
#pragma once

#include <curl/curl.h>

namespace http {

// The library's functions the exchanges call.
struct CurlLibrary {
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// The library, loaded and globally initialised on the first call (any
// thread); null when it or one of its functions is missing or its
// initialisation failed, and then on every later call. It stays loaded for
// the process.
const CurlLibrary* LoadedCurl();

}  // namespace http
