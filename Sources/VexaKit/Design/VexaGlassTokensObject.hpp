// The glass tokens for QML: `VexaGlassTokens.surface2`, `VexaGlassTokens.textPrimary`, … and
// the components' own colours. Constant values; one instance serves every engine.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>

#include "VexaKit/Design/VexaColor.hpp"
#include "VexaKit/Design/VexaGlassTokens.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"

class QJSEngine;
class QQmlEngine;

QColor toQColor(const VexaColor& color);

// Holds each colour as a ready QColor behind a constant property. Constant properties have no
// change signal, so a member altered after construction would not refresh the QML bindings that
// read it. Nothing here reads VexaGlassTokens::all, so a new token needs its own property and
// member in this class.
class VexaGlassTokensObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(VexaGlassTokens)
    QML_SINGLETON
    Q_PROPERTY(QColor surface1 MEMBER surface1_ CONSTANT)
    Q_PROPERTY(QColor surface2 MEMBER surface2_ CONSTANT)
    Q_PROPERTY(QColor surface3 MEMBER surface3_ CONSTANT)
    Q_PROPERTY(QColor borderSubtle MEMBER borderSubtle_ CONSTANT)
    Q_PROPERTY(QColor borderStrong MEMBER borderStrong_ CONSTANT)
    Q_PROPERTY(QColor textPrimary MEMBER textPrimary_ CONSTANT)
    Q_PROPERTY(QColor textSecondary MEMBER textSecondary_ CONSTANT)
    Q_PROPERTY(QColor textMuted MEMBER textMuted_ CONSTANT)
    Q_PROPERTY(QColor success MEMBER success_ CONSTANT)
    Q_PROPERTY(QColor warning MEMBER warning_ CONSTANT)
    Q_PROPERTY(QColor danger MEMBER danger_ CONSTANT)
    Q_PROPERTY(QColor accentViolet MEMBER accentViolet_ CONSTANT)
    Q_PROPERTY(QColor primaryFill MEMBER primaryFill_ CONSTANT)
    Q_PROPERTY(QColor primaryFillPressed MEMBER primaryFillPressed_ CONSTANT)
    Q_PROPERTY(QColor primaryLabel MEMBER primaryLabel_ CONSTANT)
    Q_PROPERTY(QColor toastFill MEMBER toastFill_ CONSTANT)
    Q_PROPERTY(QColor toastShadow MEMBER toastShadow_ CONSTANT)
    Q_PROPERTY(QColor toastText MEMBER toastText_ CONSTANT)
    Q_PROPERTY(QColor groundGlow MEMBER groundGlow_ CONSTANT)
    Q_PROPERTY(QColor groundGlowEnd MEMBER groundGlowEnd_ CONSTANT)

public:
    // The factory the QML engine calls for the singleton. By default an engine takes ownership of
    // what a factory returns and deletes it, which must not happen to a static object shared
    // between engines.
    static VexaGlassTokensObject* create(QQmlEngine*, QJSEngine*) {
        // Built on the first call and reused by later ones; the language makes this first
        // construction thread-safe.
        static VexaGlassTokensObject instance;
        return vexaKeptByCpp(instance);
    }

private:
    // Private so that Qt goes through create(): given a public default constructor, it would use
    // that and build a separate object for each engine.
    VexaGlassTokensObject() = default;

    // These initialisers run once, when the instance is built, so reading a property costs no
    // conversion.
    QColor surface1_ = toQColor(VexaGlassTokens::surface1);
    QColor surface2_ = toQColor(VexaGlassTokens::surface2);
    QColor surface3_ = toQColor(VexaGlassTokens::surface3);
    QColor borderSubtle_ = toQColor(VexaGlassTokens::borderSubtle);
    QColor borderStrong_ = toQColor(VexaGlassTokens::borderStrong);
    QColor textPrimary_ = toQColor(VexaGlassTokens::textPrimary);
    QColor textSecondary_ = toQColor(VexaGlassTokens::textSecondary);
    QColor textMuted_ = toQColor(VexaGlassTokens::textMuted);
    QColor success_ = toQColor(VexaGlassTokens::success);
    QColor warning_ = toQColor(VexaGlassTokens::warning);
    QColor danger_ = toQColor(VexaGlassTokens::danger);
    QColor accentViolet_ = toQColor(VexaGlassTokens::accentViolet);
    // From here on the values come from the component colours, which are not in the named token
    // list.
    QColor primaryFill_ = toQColor(VexaGlassComponentColors::primaryFill);
    QColor primaryFillPressed_ = toQColor(VexaGlassComponentColors::primaryFillPressed);
    QColor primaryLabel_ = toQColor(VexaGlassComponentColors::primaryLabel);
    QColor toastFill_ = toQColor(VexaGlassComponentColors::toastFill);
    QColor toastShadow_ = toQColor(VexaGlassComponentColors::toastShadow);
    QColor toastText_ = toQColor(VexaGlassComponentColors::toastText);
    QColor groundGlow_ = toQColor(VexaGlassComponentColors::groundGlow);
    QColor groundGlowEnd_ = toQColor(VexaGlassComponentColors::groundGlowEnd);
};
