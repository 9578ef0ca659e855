// What the kit's credits views ask of C++ without a state of their own, for QML as
// `VexaCreditsViews`: a text in the view's language, the portal's host name that several texts
// name, and the spending bar's fill.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>
#include <QString>

#include "VexaKit/UI/VexaQmlSingleton.hpp"

class QJSEngine;
class QQmlEngine;

class VexaCreditsViewsObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(VexaCreditsViews)
    QML_SINGLETON
    Q_PROPERTY(QString portalHost READ portalHost CONSTANT)
    // The system's fixed-width family, for device codes.
    Q_PROPERTY(QString monospacedFamily READ monospacedFamily CONSTANT)
    // The wallet popover's dark panel, the popover's own plate under it (so that nothing of the
    // window shows through), and the pasted-token field's well.
    Q_PROPERTY(QColor walletPanelFill MEMBER walletPanelFill_ CONSTANT)
    Q_PROPERTY(QColor popoverPlate MEMBER popoverPlate_ CONSTANT)
    Q_PROPERTY(QColor tokenFieldFill MEMBER tokenFieldFill_ CONSTANT)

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
    // What a credits view does as it comes on screen: the account store refreshes when its last
    // sync is five minutes old or another app signed in or out. Nothing without a store (a
    // program that made none hands QML a stand-in).
    Q_INVOKABLE void refreshWhenShown(QObject* store) const;

private:
    VexaCreditsViewsObject() = default;

    const QColor walletPanelFill_ = QColor::fromRgbF(18 / 255.0f, 21 / 255.0f, 40 / 255.0f, 0.97f);
    const QColor popoverPlate_ = QColor::fromRgb(18, 21, 40);
    const QColor tokenFieldFill_ = QColor::fromRgbF(0, 0, 0, 0.26f);
};
