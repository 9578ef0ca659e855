// What the kit's credits views ask of C++ without a state of their own, for QML as
// `VexaCreditsViews`: a text in the view's language, the portal's host name that several texts
// name, and the spending bar's fill.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

#include "VexaKit/Design/VexaQmlSingleton.hpp"

class QJSEngine;
class QQmlEngine;

class VexaCreditsViewsObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(VexaCreditsViews)
    QML_SINGLETON
    Q_PROPERTY(QString portalHost READ portalHost CONSTANT)
    // The system's fixed-width family, for device codes.
    Q_PROPERTY(QString monospacedFamily READ monospacedFamily CONSTANT)

public:
    static VexaCreditsViewsObject* create(QQmlEngine*, QJSEngine*) {
        static VexaCreditsViewsObject instance;
        return vexaKeptByCpp(instance);
    }

    static QString portalHost();
    static QString monospacedFamily();

    // The English or Turkish text as the kit words it in `language` (a language code; empty or
    // unknown: the interface language now). Pass the view's language property, so that the
    // binding is evaluated again when it changes.
    Q_INVOKABLE QString text(const QString& en, const QString& tr, const QString& language) const;
    // The filled width of a spending bar `width` wide at `ratio` (unclamped).
    Q_INVOKABLE double progressFill(double ratio, double width) const;

private:
    VexaCreditsViewsObject() = default;
};
