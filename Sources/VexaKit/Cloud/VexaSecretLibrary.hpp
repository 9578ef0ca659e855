// The libsecret functions the keychain store calls, resolved from the shared library at run time
// on first use: only the keychain needs them, and linking libsecret (with the crypto library it
// pulls in) cost every command time at start. Include it from source files only, as GLib headers
// do not mix with Qt's keywords.
#pragma once

#include <libsecret/secret.h>

#include <string>

class VexaSecretLibrary {
public:
    // The library's name as the dynamic loader looks it up.
    static constexpr const char* kFileName = "libsecret-1.so.0";

    // Opens the library and resolves every function below. Throws VexaPlainError
    // "<fileName> could not be loaded: <reason>" when the file or one of the functions is
    // missing. A loaded library stays loaded for the process's life.
    explicit VexaSecretLibrary(const std::string& fileName);

    // The process's libsecret, or null when it could not be loaded; loaded by the first call
    // from any thread and not retried.
    static const VexaSecretLibrary* sharedIfLoadable();

    decltype(&::secret_value_new) value_new = nullptr;
    decltype(&::secret_value_get) value_get = nullptr;
    decltype(&::secret_value_unref) value_unref = nullptr;
    decltype(&::secret_password_storev_binary_sync) password_storev_binary_sync = nullptr;
    decltype(&::secret_password_lookupv_binary_sync) password_lookupv_binary_sync = nullptr;
    decltype(&::secret_password_clearv_sync) password_clearv_sync = nullptr;
};
