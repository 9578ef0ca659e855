/*
 * Saves, reads and deletes secrets through libsecret, which is reached by way of VexaSecretLibrary
 * and may be absent. The three store operations share one path: check both names, get the library,
 * build an attribute table, then make one blocking libsecret call with the common schema. They
 * differ in how trouble is reported: a save throws a VexaKeychainError made from the GError, a
 * load answers with nothing, and a delete stays silent.
 */
#include "VexaKit/Cloud/VexaKeychainStore.hpp"

#include <cstdint>
#include <memory>
#include <utility>

#include "VexaKit/Cloud/VexaSecretLibrary.hpp"
#include "VexaKit/Localization/VexaLanguageCatalog.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaGLibHandles.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

// These two names are part of the key under which items are stored. If either is changed, items
// saved earlier no longer match and look as if they were missing.
constexpr const char* kServiceAttribute = "service";
constexpr const char* kAccountAttribute = "account";

// Matches on service and account alone, as a generic password does: new items still carry the
// schema name, but reads and deletes also find items another tool stored under those two names.
const SecretSchema* genericPasswordSchema() {
    // Static storage keeps the returned pointer valid after the function returns. The entry with
    // the null name ends the attribute list, so a further attribute has to go in front of it.
    static const SecretSchema schema = {
        .name = "org.freedesktop.Secret.Generic",
        .flags = SECRET_SCHEMA_DONT_MATCH_NAME,
        .attributes = {{kServiceAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
                       {kAccountAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        .reserved = 0,
        .reserved1 = nullptr,
        .reserved2 = nullptr,
        .reserved3 = nullptr,
        .reserved4 = nullptr,
        .reserved5 = nullptr,
        .reserved6 = nullptr,
        .reserved7 = nullptr,
    };
    return &schema;
}

// Only the library that made a value releases it.
struct SecretValueUnref {
    void operator()(SecretValue* value) const noexcept {
        // The library pointer is used unchecked because a non-null value can only come from a
        // loaded library, and unique_ptr skips its deleter for null.
        VexaSecretLibrary::sharedIfLoadable()->value_unref(value);
    }
};
// libsecret keeps the bytes in non-swappable memory and wipes them on release.
using SecretValueHandle = std::unique_ptr<SecretValue, SecretValueUnref>;

// The attribute table of one item; the table borrows the texts this object holds.
class ItemAttributes {
public:
    // Copies both names first, because a string_view need not end in NUL while the table hashes
    // and compares C strings. A table from hash_table_new has no destroy functions, so it frees
    // neither keys nor values.
    ItemAttributes(const VexaGLibLibrary& glib, std::string_view service, std::string_view account)
        : service_(service),
          account_(account),
          table_(glib.hash_table_new(glib.str_hash, glib.str_equal)) {
        // The casts only satisfy GLib's non-const parameters; the table stores the key pointers
        // and does not write through them.
        glib.hash_table_insert(table_.get(), const_cast<char*>(kServiceAttribute), service_.data());
        glib.hash_table_insert(table_.get(), const_cast<char*>(kAccountAttribute), account_.data());
    }
    // A copied object would hold a table that still points into the strings of its source, so
    // copying is ruled out, and with it the implicit move.
    ItemAttributes(const ItemAttributes&) = delete;
    ItemAttributes& operator=(const ItemAttributes&) = delete;

    GHashTable* get() const { return table_.get(); }

private:
    // Both strings are declared before table_ and therefore destroyed after it, so the table never
    // outlives the texts it points to.
    std::string service_;
    std::string account_;
    VexaGHashTable table_;
};

// D-Bus carries attribute values as UTF-8 strings without NUL; anything else would be cut or
// refused on the way and could address another item.
bool isValidItemName(std::string_view name) {
    return name.find('\0') == std::string_view::npos && vexa_unicode::isValidUTF8(name);
}

bool areValidItemNames(std::string_view service, std::string_view account) {
    return isValidItemName(service) && isValidItemName(account);
}

// Separates "nobody there" from "somebody answered with a failure"; saveError picks the error kind
// by it. The error must not be null. A domain other than GIO's and D-Bus's, such as libsecret's
// own, counts as an answer.
bool meansServiceUnavailable(const GError* error) {
    const VexaGLibLibrary& glib = VexaGLibLibrary::shared();
    if (error->domain == glib.io_error_quark()) {
        // Cancelled prompts and errors relayed from the service are answers, not absence.
        return error->code != G_IO_ERROR_CANCELLED && error->code != G_IO_ERROR_DBUS_ERROR;
    }
    if (error->domain != glib.dbus_error_quark()) return false;
    // The listed codes say that the service's name has no owner, that the service could not be
    // started, or that the bus connection is missing. Others, such as G_DBUS_ERROR_ACCESS_DENIED,
    // come from a party that did respond and end up as saveFailed.
    switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FORK_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
            return true;
        default:
            return false;
    }
}

// A call can fail without filling in an error; that becomes saveFailed with an empty domain, code
// 0 and no detail.
VexaKeychainError saveError(const GError* error) {
    if (error == nullptr) {
        return VexaKeychainError(VexaKeychainError::Kind::saveFailed, {}, 0, {});
    }
    const auto kind = meansServiceUnavailable(error) ? VexaKeychainError::Kind::serviceUnavailable
                                                     : VexaKeychainError::Kind::saveFailed;
    // Domain and message are copied into strings here, so the exception does not depend on the
    // GError once it leaves save().
    return VexaKeychainError(kind, VexaGLibLibrary::shared().quark_to_string(error->domain),
                             error->code, error->message != nullptr ? error->message : "");
}

// The Secret Service's own English message goes in as a template value.
std::string describe(VexaKeychainError::Kind kind, const std::string& detail,
                     VexaLanguage language) {
    // Chooses the bare sentence when there is no detail, which avoids an empty pair of brackets.
    // With the detail "locked", the save message ends in "keychain (locked)."; without it, in
    // "keychain."
    const auto withDetail = [&](std::string_view en, std::string_view tr, std::string_view enBare,
                                std::string_view trBare) {
        if (detail.empty()) return vexaText(enBare, trBare, language);
        return vexaText(fillPlaceholders(en, {detail}), fillPlaceholders(tr, {detail}), language);
    };
    switch (kind) {
        case VexaKeychainError::Kind::serviceUnavailable:
            return withDetail(
                "The keychain is not available: no Secret Service answers on the session bus "
                "({0}).",
                "Anahtar zinciri kullanılamıyor: oturum veri yolunda yanıt veren bir Secret "
                "Service yok ({0}).",
                "The keychain is not available: no Secret Service answers on the session bus.",
                "Anahtar zinciri kullanılamıyor: oturum veri yolunda yanıt veren bir Secret "
                "Service yok.");
        case VexaKeychainError::Kind::invalidItemName:
            return vexaText("The keychain item's service or account name is not valid text.",
                            "Anahtar zinciri öğesinin hizmet veya hesap adı geçerli bir metin "
                            "değil.",
                            language);
        // Leaves the switch for the return below, so the function has a result on every path. As
        // there is no default label, a compiler can warn when a new kind is not handled.
        case VexaKeychainError::Kind::saveFailed:
            break;
    }
    return withDetail("The secret could not be saved in the keychain ({0}).",
                      "Gizli bilgi anahtar zincirine kaydedilemedi ({0}).",
                      "The secret could not be saved in the keychain.",
                      "Gizli bilgi anahtar zincirine kaydedilemedi.");
}

}  // namespace

// The base class is initialised before the members, so describe() still sees the full detail; only
// afterwards is the parameter moved into detail_.
VexaKeychainError::VexaKeychainError(Kind kind, std::string domain, int code, std::string detail)
    : VexaLocalizedError(describe(kind, detail, VexaLanguage::en)),
      kind_(kind),
      domain_(std::move(domain)),
      code_(code),
      detail_(std::move(detail)) {}

// Builds the text anew from kind and detail, so the language may differ from the English text
// given to the base class.
std::string VexaKeychainError::localizedDescription(VexaLanguage language) const {
    return describe(kind_, detail_, language);
}

void VexaKeychainStore::save(std::string_view secret, std::string_view service,
                             std::string_view account) {
    // Invalid names are refused before the library is touched, so this error appears even where no
    // Secret Service exists.
    if (!areValidItemNames(service, account)) {
        throw VexaKeychainError(VexaKeychainError::Kind::invalidItemName, {}, 0, {});
    }
    // Without the client library no Secret Service can be reached.
    const VexaSecretLibrary* const library = VexaSecretLibrary::sharedIfLoadable();
    if (library == nullptr) {
        throw VexaKeychainError(VexaKeychainError::Kind::serviceUnavailable, {}, 0, {});
    }
    const ItemAttributes attributes(VexaGLibLibrary::shared(), service, account);
    // An empty view may carry a null pointer, so that case passes a non-null one with length 0.
    // The length is given explicitly, so a NUL inside the secret does not cut it short.
    const SecretValueHandle value(library->value_new(
        secret.empty() ? "" : secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    // The label is only the item's display name and takes no part in matching. Service "tools" and
    // account "key" give "tools / key".
    const std::string label = std::string(service) + " / " + std::string(account);

    // One CreateItem call with "replace": the service swaps the item atomically, so the old
    // secret survives a failed save (a delete followed by an add would lose it).
    VexaGErrorSlot error;
    // The null argument is the cancellable: the call blocks until the service has answered, which
    // can include the user dealing with an unlock prompt, and cannot be interrupted from here.
    const gboolean stored = library->password_storev_binary_sync(
        genericPasswordSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT, label.c_str(),
        value.get(), nullptr, error.out());
    if (!stored) throw saveError(error.get());
}

std::optional<std::string> VexaKeychainStore::load(std::string_view service,
                                                   std::string_view account) {
    // save() refuses such names, so it cannot have stored an item under them.
    if (!areValidItemNames(service, account)) return std::nullopt;
    const VexaSecretLibrary* const library = VexaSecretLibrary::sharedIfLoadable();
    if (library == nullptr) return std::nullopt;
    const ItemAttributes attributes(VexaGLibLibrary::shared(), service, account);
    VexaGErrorSlot error;
    // A missing item and a failed lookup both come back as null. The error is collected but not
    // read, so callers cannot tell the two apart.
    const SecretValueHandle value(library->password_lookupv_binary_sync(
        genericPasswordSchema(), attributes.get(), nullptr, error.out()));
    if (!value) return std::nullopt;

    gsize length = 0;
    // The bytes belong to the value and are valid only while its handle lives; the returned string
    // is a copy made before the handle releases them.
    const gchar* bytes = library->value_get(value.get(), &length);
    const std::string_view data = bytes != nullptr ? std::string_view(bytes, length) : "";
    if (!vexa_unicode::isValidUTF8(data)) return std::nullopt;
    return std::string(data);
}

// Reports no result, so a caller cannot learn from this call whether an item was actually removed.
void VexaKeychainStore::deleteItem(std::string_view service, std::string_view account) {
    if (!areValidItemNames(service, account)) return;
    const VexaSecretLibrary* const library = VexaSecretLibrary::sharedIfLoadable();
    if (library == nullptr) return;
    const ItemAttributes attributes(VexaGLibLibrary::shared(), service, account);
    VexaGErrorSlot ignored;
    library->password_clearv_sync(genericPasswordSchema(), attributes.get(), nullptr,
                                  ignored.out());
}
