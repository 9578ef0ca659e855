// libcurl's functions, resolved from the shared library at run time on first use, so that a
// program that never speaks HTTP does not pay for loading it and the TLS, Kerberos and LDAP
// libraries it pulls in. The HTTP transport and the URL parser call curl only through it.
#pragma once

#include <curl/curl.h>

#include <string>

class VexaCurlLibrary {
public:
    // The library's name as the dynamic loader looks it up.
    static constexpr const char* kFileName = "libcurl.so.4";

    // Opens the library, resolves every function below and runs curl_global_init. Throws
    // VexaHTTPError (kind transport) "<fileName> could not be loaded: <reason>" when the file or
    // one of the functions is missing. A loaded library stays loaded for the process's life.
    explicit VexaCurlLibrary(const std::string& fileName);

    // The process's libcurl, loaded by the first call from any thread. Throws the loader's
    // VexaHTTPError on every call when it could not be loaded; the load is not retried.
    static const VexaCurlLibrary& shared();
    // The same library, or null when it could not be loaded.
    static const VexaCurlLibrary* sharedIfLoadable();

    // The variadic ones (setopt, getinfo) keep their variadic type: calling them through a
    // pointer of another type would pass the arguments wrongly.
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_free) free_string = nullptr;
};
