/*
 * Keeps one version value for the whole process and formats it for QML and C++. It starts as the
 * current app version, and setVersion can replace it. The text getters read the stored value on
 * each call, so versionChanged is enough to refresh bound properties.
 */
#include "VexaKit/Design/VexaVersionObject.hpp"

#include "VexaKit/Design/VexaVersionBadgeText.hpp"
#include "VexaKit/Design/VexaVersionLogsRules.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"

VexaVersionObject::VexaVersionObject() : version_(VexaAppVersion::current()) {}

VexaVersionObject& VexaVersionObject::instance() {
    static VexaVersionObject version;
    return *vexaKeptByCpp(version);
}

// Hands QML the same object that C++ gets from instance(), so both see a replaced version.
VexaVersionObject* VexaVersionObject::create(QQmlEngine*, QJSEngine*) { return &instance(); }

QString VexaVersionObject::tag() const { return QString::fromStdString(version_.tag()); }

QString VexaVersionObject::detailedDisplay() const {
    return QString::fromStdString(version_.detailedDisplay());
}

QString VexaVersionObject::badgeText(bool showBuild) const {
    return QString::fromStdString(vexaVersionBadgeText(version_, showBuild));
}

QString VexaVersionObject::badgeToolTip(const QString& language) const {
    const VexaLanguage chosen =
        VexaLanguage::fromRawValue(language.toStdString()).value_or(VexaLanguage::current());
    return QString::fromStdString(vexa_version_logs::badgeToolTip(version_, chosen));
}

void VexaVersionObject::setVersion(const VexaAppVersion& version) {
    if (version == version_) return;
    version_ = version;
    emit versionChanged();
}
