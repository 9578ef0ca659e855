// The running program's version for QML: the version badge reads `VexaVersion.badgeText(…)`.
// Programs and tests may replace the version that the build compiled in, before views load.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

#include "VexaKit/Utilities/VexaAppVersion.hpp"

class QJSEngine;
class QQmlEngine;

class VexaVersionObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(VexaVersion)
    QML_SINGLETON
    Q_PROPERTY(QString tag READ tag NOTIFY versionChanged)
    Q_PROPERTY(QString detailedDisplay READ detailedDisplay NOTIFY versionChanged)

public:
    static VexaVersionObject* create(QQmlEngine* engine, QJSEngine* scriptEngine);
    static VexaVersionObject& instance();

    QString tag() const;
    QString detailedDisplay() const;
    Q_INVOKABLE QString badgeText(bool showBuild) const;
    // The version badge button's tooltip in a language (a code; empty: the current one).
    Q_INVOKABLE QString badgeToolTip(const QString& language) const;

    const VexaAppVersion& version() const { return version_; }

    void setVersion(const VexaAppVersion& version);

signals:
    void versionChanged();

private:
    VexaVersionObject();

    VexaAppVersion version_;
};
