// Short secrets (provider API keys, tool-server environment values) kept in the desktop's
// Secret Service as generic passwords addressed by a service and an account name. The only code
// that touches the keychain; the persistence store and the tool-server bridge go through it.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Localization/VexaLocalizedError.hpp"

// A save that did not happen. `domain` and `code` are the Secret Service client's error (a GLib
// error domain and code, empty and 0 when it gave none) and `detail` its message; none of them
// ever holds the secret.
class VexaKeychainError : public VexaLocalizedError {
public:
    enum class Kind {
        // No Secret Service answers on the session bus (or there is no session bus).
        serviceUnavailable,
        // The service or account name is not text the Secret Service can carry.
        invalidItemName,
        // The Secret Service refused or failed the save (locked keyring, dismissed prompt, ...).
        saveFailed,
    };

    VexaKeychainError(Kind kind, std::string domain, int code, std::string detail);

    Kind kind() const noexcept { return kind_; }
    const std::string& domain() const noexcept { return domain_; }
    int code() const noexcept { return code_; }
    const std::string& detail() const noexcept { return detail_; }

    std::string localizedDescription(VexaLanguage language) const override;

private:
    Kind kind_;
    std::string domain_;
    int code_;
    std::string detail_;
};

// Items live in the default collection with the attributes "service" and "account"; reads and
// deletes match on those two alone. There is deliberately no file fallback: without a Secret
// Service a save fails and a load finds nothing.
class VexaKeychainStore {
public:
    VexaKeychainStore() = delete;

    // The service name of the app's own items.
    static constexpr std::string_view defaultService = "com.trelvin.vexalumo";

    // Stores the secret's bytes, replacing any item of that service and account in one Secret
    // Service call, so a failed save leaves the earlier secret in place. An empty secret is
    // stored as an empty item. Throws VexaKeychainError.
    static void save(std::string_view secret, std::string_view service, std::string_view account);

    // The stored secret; nothing when there is no item, the keychain cannot be reached or
    // refuses, or the stored bytes are not UTF-8 text. Never throws a keychain failure.
    static std::optional<std::string> load(std::string_view service, std::string_view account);

    // Removes every item of that service and account; a missing item or an unreachable
    // keychain is silently ignored.
    static void deleteItem(std::string_view service, std::string_view account);
};
