/*
 * Answers the property reads of the cloud value types by mapping record fields to Qt values. For
 * records that may be absent, field() checks that the record exists, then the overload of
 * variant() for the field's type converts it, unwrapping an optional first. Absence at either
 * level ends as an invalid QVariant, which QML sees as undefined. Budgets and warnings nested in a
 * profile come back as item values of their own, so a view can go on reading properties inside
 * them. Nothing is cached: each read converts again.
 */
#include "VexaKit/UI/VexaCloudItems.hpp"

#include "VexaKit/UI/VexaCatalogItems.hpp"
#include "VexaKit/UI/VexaQtJSON.hpp"
#include "VexaKit/Utilities/VexaRawValue.hpp"

namespace {

using vexa_qt::text;

// Only for std::string: a plain character pointer would prefer the bool overload, as a pointer
// converts to bool without a user-defined conversion.
QVariant variant(const std::string& value) { return text(value); }
// std::int64_t and qint64 can be different C++ types of the same width (long and long long), so
// the target type is named.
QVariant variant(std::int64_t value) { return QVariant::fromValue<qint64>(value); }
QVariant variant(double value) { return value; }
// Needed on its own: without it a bool would fit the integer and the double overload equally well
// and the call would not compile.
QVariant variant(bool value) { return value; }
QVariant variant(const VexaAppBudgetStatus& value) {
    return QVariant::fromValue(VexaAppBudgetItem(value));
}
// An empty vector becomes an empty list, which stays distinct from the undefined of an absent
// profile.
QVariant variant(const std::vector<VexaAppBudgetStatus>& values) {
    return QVariant::fromValue(vexa_qt::items<VexaAppBudgetItem>(values));
}
QVariant variant(const std::vector<VexaBudgetWarning>& values) {
    return QVariant::fromValue(vexa_qt::items<VexaBudgetWarningItem>(values));
}
// Stands below the plain overloads because the call in its body finds only those declared before
// it; an overload for a further type belongs above this line.
template <typename T>
QVariant variant(const std::optional<T>& value) {
    return value ? variant(*value) : QVariant();
}

// A field of a record that may be absent.
template <typename Record, typename Field>
QVariant field(const std::optional<Record>& record, Field Record::*member) {
    // Three outcomes: no record gives undefined, a record whose optional field is empty gives
    // undefined too, and a field holding 0 or false gives that very value.
    return record ? variant((*record).*member) : QVariant();
}

}  // namespace

QVariant VexaAppBudgetItem::app() const { return field(record_, &VexaAppBudgetStatus::app); }
QVariant VexaAppBudgetItem::dailyLimitCredits() const {
    return field(record_, &VexaAppBudgetStatus::dailyLimitCredits);
}
QVariant VexaAppBudgetItem::monthlyLimitCredits() const {
    return field(record_, &VexaAppBudgetStatus::monthlyLimitCredits);
}
QVariant VexaAppBudgetItem::spentTodayCredits() const {
    return field(record_, &VexaAppBudgetStatus::spentTodayCredits);
}
QVariant VexaAppBudgetItem::spentMonthCredits() const {
    return field(record_, &VexaAppBudgetStatus::spentMonthCredits);
}
// The ratios and the two flags after them are passed on from the record, not worked out here from
// spending and limits.
QVariant VexaAppBudgetItem::dailyRatio() const {
    return field(record_, &VexaAppBudgetStatus::dailyRatio);
}
QVariant VexaAppBudgetItem::monthlyRatio() const {
    return field(record_, &VexaAppBudgetStatus::monthlyRatio);
}
QVariant VexaAppBudgetItem::nearLimit() const {
    return field(record_, &VexaAppBudgetStatus::nearLimit);
}
QVariant VexaAppBudgetItem::exceeded() const {
    return field(record_, &VexaAppBudgetStatus::exceeded);
}
QVariant VexaAppBudgetItem::lowBalanceThresholdCredits() const {
    return field(record_, &VexaAppBudgetStatus::lowBalanceThresholdCredits);
}

QString VexaBudgetWarningItem::kind() const { return text(record_.kind); }
QString VexaBudgetWarningItem::severity() const { return text(record_.severity); }
QVariant VexaBudgetWarningItem::app() const { return variant(record_.app); }
QString VexaBudgetWarningItem::message() const { return text(record_.message); }

QVariant VexaCreditsProfileItem::userId() const {
    return field(record_, &VexaCreditAccountProfile::userId);
}
QVariant VexaCreditsProfileItem::email() const {
    return field(record_, &VexaCreditAccountProfile::email);
}
QVariant VexaCreditsProfileItem::name() const {
    return field(record_, &VexaCreditAccountProfile::name);
}
// The three amounts are passed on unscaled, as the record holds them.
QVariant VexaCreditsProfileItem::balanceMicros() const {
    return field(record_, &VexaCreditAccountProfile::balanceMicros);
}
QVariant VexaCreditsProfileItem::heldMicros() const {
    return field(record_, &VexaCreditAccountProfile::heldMicros);
}
QVariant VexaCreditsProfileItem::availableMicros() const {
    return field(record_, &VexaCreditAccountProfile::availableMicros);
}
QVariant VexaCreditsProfileItem::creditUnitMicros() const {
    return field(record_, &VexaCreditAccountProfile::creditUnitMicros);
}
QVariant VexaCreditsProfileItem::lowBalance() const {
    return field(record_, &VexaCreditAccountProfile::lowBalance);
}
QVariant VexaCreditsProfileItem::portalUrl() const {
    return field(record_, &VexaCreditAccountProfile::portalUrl);
}
QVariant VexaCreditsProfileItem::lowBalanceThresholdCredits() const {
    return field(record_, &VexaCreditAccountProfile::lowBalanceThresholdCredits);
}
QVariant VexaCreditsProfileItem::appBudgets() const {
    return field(record_, &VexaCreditAccountProfile::appBudgets);
}
// Undefined when the profile has no current budget, so a view has to test it before reading a
// property inside it.
QVariant VexaCreditsProfileItem::currentAppBudget() const {
    return field(record_, &VexaCreditAccountProfile::currentAppBudget);
}
QVariant VexaCreditsProfileItem::budgetWarnings() const {
    return field(record_, &VexaCreditAccountProfile::budgetWarnings);
}

QVariant VexaDeviceSignInItem::deviceCode() const {
    return field(record_, &VexaDeviceSignInStart::deviceCode);
}
QVariant VexaDeviceSignInItem::userCode() const {
    return field(record_, &VexaDeviceSignInStart::userCode);
}
QVariant VexaDeviceSignInItem::verificationURI() const {
    return field(record_, &VexaDeviceSignInStart::verificationURI);
}
QVariant VexaDeviceSignInItem::verificationURIComplete() const {
    return field(record_, &VexaDeviceSignInStart::verificationURIComplete);
}
QVariant VexaDeviceSignInItem::expiresIn() const {
    return field(record_, &VexaDeviceSignInStart::expiresIn);
}
QVariant VexaDeviceSignInItem::interval() const {
    return field(record_, &VexaDeviceSignInStart::interval);
}

QString VexaGatewayProviderItem::id() const { return text(record_.id); }
QString VexaGatewayProviderItem::name() const { return text(record_.name); }
QString VexaGatewayProviderItem::description() const { return text(record_.description); }
QString VexaGatewayProviderItem::status() const { return text(record_.status); }
QStringList VexaGatewayProviderItem::models() const {
    QStringList list;
    for (const std::string& model : record_.models) list.append(text(model));
    return list;
}

QVariant VexaCatalogMetaItem::etag() const { return variant(record_.etag); }
QVariant VexaCatalogMetaItem::lastSyncedAt() const { return variant(record_.lastSyncedAt); }
QVariant VexaCatalogMetaItem::lastCheckedAt() const { return variant(record_.lastCheckedAt); }
QString VexaCatalogMetaItem::sourceUrl() const { return text(record_.sourceUrl); }
QVariant VexaCatalogMetaItem::catalogVersion() const { return variant(record_.catalogVersion); }
// toRaw gives the origin's raw text, so QML compares strings and needs no registered enum.
QString VexaCatalogMetaItem::origin() const { return text(toRaw(record_.origin)); }

QString VexaDiscoveredModelItem::id() const { return text(record_.id); }
QString VexaDiscoveredModelItem::providerId() const { return text(record_.providerId); }
QString VexaDiscoveredModelItem::apiModelId() const { return text(record_.apiModelId); }
QString VexaDiscoveredModelItem::displayName() const { return text(record_.displayName); }
QVariant VexaDiscoveredModelItem::sizeBytes() const { return variant(record_.sizeBytes); }
// Wrapped by hand because no variant() overload above takes a catalog model. The item holds a copy
// of the match, so it stays valid when this one is gone.
QVariant VexaDiscoveredModelItem::catalogMatch() const {
    return record_.catalogMatch ? QVariant::fromValue(VexaCatalogModelItem(*record_.catalogMatch))
                                : QVariant();
}
