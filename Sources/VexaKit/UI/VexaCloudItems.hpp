// The cloud records as QML reads them: value types that wrap the kit's records and answer each
// field through its own property, so views bind to `profile.email` without a JSON detour.
// A field the record leaves out, or any field of an absent record, reads as undefined.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <utility>

#include "VexaKit/Cloud/VexaAIModelSyncMeta.hpp"
#include "VexaKit/Cloud/VexaCreditsAccount.hpp"
#include "VexaKit/Cloud/VexaGatewayAIModels.hpp"

// Absent when no budget applies; also the rows of the profile's budget list.
class VexaAppBudgetItem {
    // The properties have no NOTIFY, as a gadget cannot emit signals: a binding sees new figures
    // when the property that holds this value changes as a whole.
    Q_GADGET
    QML_VALUE_TYPE(appBudget)
    Q_PROPERTY(QVariant app READ app)
    Q_PROPERTY(QVariant dailyLimitCredits READ dailyLimitCredits)
    Q_PROPERTY(QVariant monthlyLimitCredits READ monthlyLimitCredits)
    Q_PROPERTY(QVariant spentTodayCredits READ spentTodayCredits)
    Q_PROPERTY(QVariant spentMonthCredits READ spentMonthCredits)
    Q_PROPERTY(QVariant dailyRatio READ dailyRatio)
    Q_PROPERTY(QVariant monthlyRatio READ monthlyRatio)
    Q_PROPERTY(QVariant nearLimit READ nearLimit)
    Q_PROPERTY(QVariant exceeded READ exceeded)
    Q_PROPERTY(QVariant lowBalanceThresholdCredits READ lowBalanceThresholdCredits)

public:
    VexaAppBudgetItem() = default;
    // Takes an optional, so callers can pass a plain record, which converts, or nullopt for no
    // budget; items() relies on the first form.
    explicit VexaAppBudgetItem(std::optional<VexaAppBudgetStatus> record)
        : record_(std::move(record)) {}

    // For C++ code, which can test presence once here instead of looking at single properties.
    const std::optional<VexaAppBudgetStatus>& record() const { return record_; }

    QVariant app() const;
    QVariant dailyLimitCredits() const;
    QVariant monthlyLimitCredits() const;
    QVariant spentTodayCredits() const;
    QVariant spentMonthCredits() const;
    QVariant dailyRatio() const;
    QVariant monthlyRatio() const;
    // QVariant rather than bool, so that an absent budget does not read as false, which would look
    // like a budget well within its limit.
    QVariant nearLimit() const;
    QVariant exceeded() const;
    QVariant lowBalanceThresholdCredits() const;

    // Two absent budgets are equal, and an absent one differs from a present one even if all of
    // its fields hold zeros.
    bool operator==(const VexaAppBudgetItem&) const = default;

private:
    std::optional<VexaAppBudgetStatus> record_;
};

// Holds its record directly, not as an optional: a warning that does not exist is simply missing
// from the profile's list, so there is no absent state to show.
class VexaBudgetWarningItem {
    Q_GADGET
    QML_VALUE_TYPE(budgetWarning)
    Q_PROPERTY(QString kind READ kind)
    Q_PROPERTY(QString severity READ severity)
    Q_PROPERTY(QVariant app READ app)
    Q_PROPERTY(QString message READ message)

public:
    VexaBudgetWarningItem() = default;
    explicit VexaBudgetWarningItem(VexaBudgetWarning record) : record_(std::move(record)) {}

    const VexaBudgetWarning& record() const { return record_; }

    QString kind() const;
    QString severity() const;
    // The one field typed as QVariant, which lets it read as undefined where the plain text fields
    // could only be empty.
    QVariant app() const;
    QString message() const;

    bool operator==(const VexaBudgetWarningItem&) const = default;

private:
    VexaBudgetWarning record_;
};

// Absent while signed out.
class VexaCreditsProfileItem {
    Q_GADGET
    QML_VALUE_TYPE(creditsProfile)
    Q_PROPERTY(QVariant userId READ userId)
    Q_PROPERTY(QVariant email READ email)
    Q_PROPERTY(QVariant name READ name)
    Q_PROPERTY(QVariant balanceMicros READ balanceMicros)
    Q_PROPERTY(QVariant heldMicros READ heldMicros)
    Q_PROPERTY(QVariant availableMicros READ availableMicros)
    Q_PROPERTY(QVariant creditUnitMicros READ creditUnitMicros)
    Q_PROPERTY(QVariant lowBalance READ lowBalance)
    Q_PROPERTY(QVariant portalUrl READ portalUrl)
    Q_PROPERTY(QVariant lowBalanceThresholdCredits READ lowBalanceThresholdCredits)
    // Lists of appBudget and budgetWarning values.
    Q_PROPERTY(QVariant appBudgets READ appBudgets)
    Q_PROPERTY(QVariant currentAppBudget READ currentAppBudget)
    Q_PROPERTY(QVariant budgetWarnings READ budgetWarnings)

public:
    VexaCreditsProfileItem() = default;
    // Pass nullopt to get the signed-out value, which equals a default-constructed one.
    explicit VexaCreditsProfileItem(std::optional<VexaCreditAccountProfile> record)
        : record_(std::move(record)) {}

    const std::optional<VexaCreditAccountProfile>& record() const { return record_; }

    QVariant userId() const;
    QVariant email() const;
    QVariant name() const;
    QVariant balanceMicros() const;
    QVariant heldMicros() const;
    QVariant availableMicros() const;
    QVariant creditUnitMicros() const;
    QVariant lowBalance() const;
    QVariant portalUrl() const;
    QVariant lowBalanceThresholdCredits() const;
    // Typed as QVariant although it holds a list, because an absent profile has to differ from a
    // profile with no budgets, which gives an empty list.
    QVariant appBudgets() const;
    // Holds an appBudget value when there is one; otherwise it is undefined, not an appBudget
    // whose fields are undefined.
    QVariant currentAppBudget() const;
    QVariant budgetWarnings() const;

    bool operator==(const VexaCreditsProfileItem&) const = default;

private:
    std::optional<VexaCreditAccountProfile> record_;
};

// Absent unless a device sign-in waits for the user.
class VexaDeviceSignInItem {
    Q_GADGET
    QML_VALUE_TYPE(deviceSignIn)
    Q_PROPERTY(QVariant deviceCode READ deviceCode)
    Q_PROPERTY(QVariant userCode READ userCode)
    Q_PROPERTY(QVariant verificationURI READ verificationURI)
    Q_PROPERTY(QVariant verificationURIComplete READ verificationURIComplete)
    Q_PROPERTY(QVariant expiresIn READ expiresIn)
    Q_PROPERTY(QVariant interval READ interval)

public:
    VexaDeviceSignInItem() = default;
    explicit VexaDeviceSignInItem(std::optional<VexaDeviceSignInStart> record)
        : record_(std::move(record)) {}

    const std::optional<VexaDeviceSignInStart>& record() const { return record_; }

    QVariant deviceCode() const;
    QVariant userCode() const;
    QVariant verificationURI() const;
    QVariant verificationURIComplete() const;
    // The figure the record was given at the start; it is not updated as time passes.
    QVariant expiresIn() const;
    QVariant interval() const;

    bool operator==(const VexaDeviceSignInItem&) const = default;

private:
    std::optional<VexaDeviceSignInStart> record_;
};

// One provider of the gateway with the names of its models. The record is always present, so plain
// types serve for the properties and a blank text shows as empty, not undefined.
class VexaGatewayProviderItem {
    Q_GADGET
    QML_VALUE_TYPE(gatewayProvider)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(QString description READ description)
    Q_PROPERTY(QString status READ status)
    Q_PROPERTY(double priceMultiplier READ priceMultiplier)
    Q_PROPERTY(double holdUSD READ holdUSD)
    Q_PROPERTY(QStringList models READ models)

public:
    VexaGatewayProviderItem() = default;
    explicit VexaGatewayProviderItem(VexaGatewayAIProvider record) : record_(std::move(record)) {}

    const VexaGatewayAIProvider& record() const { return record_; }

    QString id() const;
    QString name() const;
    QString description() const;
    QString status() const;
    double priceMultiplier() const { return record_.priceMultiplier; }
    double holdUSD() const { return record_.holdUSD; }
    // Returned by value and rebuilt from the record at each call, so a caller that reads it often
    // should keep the result.
    QStringList models() const;

    bool operator==(const VexaGatewayProviderItem&) const = default;

private:
    VexaGatewayAIProvider record_;
};

// Describes where the catalog came from and when it was last synced and checked. The record itself
// is always there; its QVariant fields can still be undefined one by one.
class VexaCatalogMetaItem {
    Q_GADGET
    QML_VALUE_TYPE(catalogMeta)
    Q_PROPERTY(QVariant etag READ etag)
    Q_PROPERTY(QVariant lastSyncedAt READ lastSyncedAt)
    Q_PROPERTY(QVariant lastCheckedAt READ lastCheckedAt)
    Q_PROPERTY(QString sourceUrl READ sourceUrl)
    Q_PROPERTY(QVariant catalogVersion READ catalogVersion)
    // "remote", "localCache" or "bundled".
    Q_PROPERTY(QString origin READ origin)

public:
    VexaCatalogMetaItem() = default;
    explicit VexaCatalogMetaItem(VexaAIModelSyncMeta record) : record_(std::move(record)) {}

    const VexaAIModelSyncMeta& record() const { return record_; }

    QVariant etag() const;
    QVariant lastSyncedAt() const;
    QVariant lastCheckedAt() const;
    QString sourceUrl() const;
    QVariant catalogVersion() const;
    // Sent as text, so these words are part of what QML code depends on; renaming a raw value
    // changes what views compare against.
    QString origin() const;

    bool operator==(const VexaCatalogMetaItem&) const = default;

private:
    VexaAIModelSyncMeta record_;
};

// Pairs a discovered model with its catalog entry, if it has one.
class VexaDiscoveredModelItem {
    Q_GADGET
    QML_VALUE_TYPE(discoveredModel)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString providerId READ providerId)
    Q_PROPERTY(QString apiModelId READ apiModelId)
    Q_PROPERTY(QString displayName READ displayName)
    Q_PROPERTY(QVariant sizeBytes READ sizeBytes)
    // A catalogModel value; undefined without a match.
    Q_PROPERTY(QVariant catalogMatch READ catalogMatch)

public:
    VexaDiscoveredModelItem() = default;
    explicit VexaDiscoveredModelItem(VexaAIDiscoveredLocalModel record)
        : record_(std::move(record)) {}

    const VexaAIDiscoveredLocalModel& record() const { return record_; }

    QString id() const;
    QString providerId() const;
    QString apiModelId() const;
    QString displayName() const;
    // Undefined when the record holds no size, which keeps that case apart from a size of 0.
    QVariant sizeBytes() const;
    QVariant catalogMatch() const;

    bool operator==(const VexaDiscoveredModelItem&) const = default;

private:
    VexaAIDiscoveredLocalModel record_;
};

namespace vexa_qt {

// One item per record, in order.
template <typename Item, typename Record>
QList<Item> items(const std::vector<Record>& records) {
    QList<Item> list;
    // size() is unsigned while QList counts in signed qsizetype, hence the cast; reserving once
    // avoids regrowing the list while it fills.
    list.reserve(static_cast<qsizetype>(records.size()));
    // The item constructors are explicit, so the conversion is spelled out; each item gets its own
    // copy of the record.
    for (const Record& record : records) list.append(Item(record));
    return list;
}

}  // namespace vexa_qt
