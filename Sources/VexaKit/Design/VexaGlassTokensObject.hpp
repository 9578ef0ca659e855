// The glass tokens for QML: `VexaGlassTokens.surface2`, `VexaGlassTokens.textPrimary`, … and
// the components' own colours. Constant values; one instance serves every engine.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>

#include "VexaKit/Design/VexaColor.hpp"

class QJSEngine;
class QQmlEngine;

QColor toQColor(const VexaColor& color);

class VexaGlassTokensObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(VexaGlassTokens)
    QML_SINGLETON
    Q_PROPERTY(QColor surface1 READ surface1 CONSTANT)
    Q_PROPERTY(QColor surface2 READ surface2 CONSTANT)
    Q_PROPERTY(QColor surface3 READ surface3 CONSTANT)
    Q_PROPERTY(QColor borderSubtle READ borderSubtle CONSTANT)
    Q_PROPERTY(QColor borderStrong READ borderStrong CONSTANT)
    Q_PROPERTY(QColor textPrimary READ textPrimary CONSTANT)
    Q_PROPERTY(QColor textSecondary READ textSecondary CONSTANT)
    Q_PROPERTY(QColor textMuted READ textMuted CONSTANT)
    Q_PROPERTY(QColor success READ success CONSTANT)
    Q_PROPERTY(QColor warning READ warning CONSTANT)
    Q_PROPERTY(QColor danger READ danger CONSTANT)
    Q_PROPERTY(QColor accentViolet READ accentViolet CONSTANT)
    Q_PROPERTY(QColor primaryFill READ primaryFill CONSTANT)
    Q_PROPERTY(QColor primaryFillPressed READ primaryFillPressed CONSTANT)
    Q_PROPERTY(QColor primaryLabel READ primaryLabel CONSTANT)
    Q_PROPERTY(QColor toastFill READ toastFill CONSTANT)
    Q_PROPERTY(QColor toastShadow READ toastShadow CONSTANT)
    Q_PROPERTY(QColor toastText READ toastText CONSTANT)
    Q_PROPERTY(QColor groundGlow READ groundGlow CONSTANT)
    Q_PROPERTY(QColor groundGlowEnd READ groundGlowEnd CONSTANT)

public:
    static VexaGlassTokensObject* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    QColor surface1() const;
    QColor surface2() const;
    QColor surface3() const;
    QColor borderSubtle() const;
    QColor borderStrong() const;
    QColor textPrimary() const;
    QColor textSecondary() const;
    QColor textMuted() const;
    QColor success() const;
    QColor warning() const;
    QColor danger() const;
    QColor accentViolet() const;
    QColor primaryFill() const;
    QColor primaryFillPressed() const;
    QColor primaryLabel() const;
    QColor toastFill() const;
    QColor toastShadow() const;
    QColor toastText() const;
    QColor groundGlow() const;
    QColor groundGlowEnd() const;

private:
    VexaGlassTokensObject() = default;
};
