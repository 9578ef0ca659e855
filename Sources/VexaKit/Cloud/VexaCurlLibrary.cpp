/*
 * Fills a table of libcurl function pointers from a shared library opened at run time and
 * initialises curl before the table can be used. Construction either completes with every pointer
 * resolved or throws, so holders of an instance need no null checks on its members. The two static
 * accessors go through one shared load and differ only in how they report failure: one throws, the
 * other returns null.
 */
#include "VexaKit/Cloud/VexaCurlLibrary.hpp"

#include "VexaKit/Cloud/VexaHTTPTransport.hpp"
#include "VexaKit/System/VexaDynamicLibrary.hpp"

VexaCurlLibrary::VexaCurlLibrary(const std::string& fileName) {
    // Gives loader failures and the curl_global_init failure below the same exception type, so
    // callers catch just one.
    const auto fail = [](std::string text) {
        return VexaHTTPError(VexaHTTPError::Kind::transport, std::move(text));
    };
    VexaDynamicLibrary::openKeptLoaded(
        fileName,
        [&](const VexaDynamicLibrary& library) {
            library.resolve(global_init, "curl_global_init");
            library.resolve(easy_init, "curl_easy_init");
            library.resolve(easy_cleanup, "curl_easy_cleanup");
            library.resolve(easy_setopt, "curl_easy_setopt");
            library.resolve(easy_getinfo, "curl_easy_getinfo");
            library.resolve(easy_strerror, "curl_easy_strerror");
            library.resolve(multi_init, "curl_multi_init");
            library.resolve(multi_cleanup, "curl_multi_cleanup");
            library.resolve(multi_add_handle, "curl_multi_add_handle");
            library.resolve(multi_remove_handle, "curl_multi_remove_handle");
            library.resolve(multi_perform, "curl_multi_perform");
            library.resolve(multi_poll, "curl_multi_poll");
            library.resolve(multi_wakeup, "curl_multi_wakeup");
            library.resolve(multi_info_read, "curl_multi_info_read");
            library.resolve(slist_append, "curl_slist_append");
            library.resolve(slist_free_all, "curl_slist_free_all");
            library.resolve(url, "curl_url");
            library.resolve(url_cleanup, "curl_url_cleanup");
            library.resolve(url_set, "curl_url_set");
            library.resolve(url_get, "curl_url_get");
            library.resolve(free_string, "curl_free");
            // This has to follow the resolving, since both global_init and easy_strerror are
            // called through pointers set above. Throwing here ends the constructor, so no
            // instance exists with curl uninitialised.
            if (const CURLcode code = global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
                throw fail(VexaDynamicLibrary::failureText(
                    fileName, std::string("curl_global_init failed: ") + easy_strerror(code)));
            }
        },
        fail);
}

const VexaCurlLibrary& VexaCurlLibrary::shared() {
    return VexaSharedLibraryLoad<VexaCurlLibrary, VexaHTTPError>::get();
}

const VexaCurlLibrary* VexaCurlLibrary::sharedIfLoadable() {
    return VexaSharedLibraryLoad<VexaCurlLibrary, VexaHTTPError>::ifLoadable();
}
