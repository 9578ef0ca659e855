/*
 * Thin calls for QML that convert between Qt and standard strings and leave the work to the kit's
 * localization, view rules and account store.
 */
#include "VexaKit/UI/VexaCreditsViewsObject.hpp"

#include <QFontDatabase>

#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountStore.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/UI/VexaCreditsViewRules.hpp"
#include "VexaKit/UI/VexaQtJSON.hpp"

QString VexaCreditsViewsObject::portalHost() {
    return vexa_qt::text(VexaCreditsAccountManager::defaultPortalHost);
}

QString VexaCreditsViewsObject::monospacedFamily() {
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

QString VexaCreditsViewsObject::text(const QString& en, const QString& tr,
                                     const QString& language) const {
    // The fallback is read afresh on each call and nothing here signals a change, so a binding
    // runs again only through the arguments it passes.
    const VexaLanguage resolved =
        VexaLanguage::fromRawValue(language.toStdString()).value_or(VexaLanguage::current());
    return vexa_qt::text(vexaText(en.toStdString(), tr.toStdString(), resolved));
}

double VexaCreditsViewsObject::progressFill(double ratio, double width) const {
    return vexa_credits_views::compactProgressFill(ratio, width);
}

void VexaCreditsViewsObject::refreshWhenShown(QObject* store) const {
    constexpr double kStaleSeconds = 300;
    // The cast gives null for a null pointer and for an object of another type, so both are passed
    // over.
    if (auto* account = qobject_cast<VexaCreditsAccountStore*>(store))
        account->refreshIfStale(kStaleSeconds);
}
