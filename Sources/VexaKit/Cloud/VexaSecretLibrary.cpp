/*
 * Fills a table of libsecret function pointers by looking each one up by name during construction,
 * so callers reach the keychain through its members instead of linked symbols.
 */
#include "VexaKit/Cloud/VexaSecretLibrary.hpp"

#include "VexaKit/Localization/VexaPlainError.hpp"
#include "VexaKit/System/VexaDynamicLibrary.hpp"

VexaSecretLibrary::VexaSecretLibrary(const std::string& fileName) {
    VexaDynamicLibrary::openKeptLoaded<VexaPlainError>(
        fileName, [this](const VexaDynamicLibrary& library) {
            // The lookup goes by string, so a name that is missing from the library shows up only
            // at run time, as a load failure.
            library.resolve(value_new, "secret_value_new");
            library.resolve(value_get, "secret_value_get");
            library.resolve(value_unref, "secret_value_unref");
            library.resolve(password_storev_binary_sync, "secret_password_storev_binary_sync");
            library.resolve(password_lookupv_binary_sync, "secret_password_lookupv_binary_sync");
            library.resolve(password_clearv_sync, "secret_password_clearv_sync");
        });
}

const VexaSecretLibrary* VexaSecretLibrary::sharedIfLoadable() {
    return VexaSharedLibraryLoad<VexaSecretLibrary, VexaPlainError>::ifLoadable();
}
