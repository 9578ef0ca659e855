#include "VexaKit/Design/VexaGlassTokensObject.hpp"

#include <QJSEngine>

#include "VexaKit/Design/VexaGlassTokens.hpp"

QColor toQColor(const VexaColor& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.opacity));
}

VexaGlassTokensObject* VexaGlassTokensObject::create(QQmlEngine*, QJSEngine*) {
    // Process-wide and immutable, so every engine shares the one instance and none deletes it.
    static VexaGlassTokensObject* const instance = [] {
        auto* tokens = new VexaGlassTokensObject;
        QJSEngine::setObjectOwnership(tokens, QJSEngine::CppOwnership);
        return tokens;
    }();
    return instance;
}

QColor VexaGlassTokensObject::surface1() const { return toQColor(VexaGlassTokens::surface1); }
QColor VexaGlassTokensObject::surface2() const { return toQColor(VexaGlassTokens::surface2); }
QColor VexaGlassTokensObject::surface3() const { return toQColor(VexaGlassTokens::surface3); }
QColor VexaGlassTokensObject::borderSubtle() const {
    return toQColor(VexaGlassTokens::borderSubtle);
}
QColor VexaGlassTokensObject::borderStrong() const {
    return toQColor(VexaGlassTokens::borderStrong);
}
QColor VexaGlassTokensObject::textPrimary() const { return toQColor(VexaGlassTokens::textPrimary); }
QColor VexaGlassTokensObject::textSecondary() const {
    return toQColor(VexaGlassTokens::textSecondary);
}
QColor VexaGlassTokensObject::textMuted() const { return toQColor(VexaGlassTokens::textMuted); }
QColor VexaGlassTokensObject::success() const { return toQColor(VexaGlassTokens::success); }
QColor VexaGlassTokensObject::warning() const { return toQColor(VexaGlassTokens::warning); }
QColor VexaGlassTokensObject::danger() const { return toQColor(VexaGlassTokens::danger); }
QColor VexaGlassTokensObject::accentViolet() const {
    return toQColor(VexaGlassTokens::accentViolet);
}
QColor VexaGlassTokensObject::primaryFill() const {
    return toQColor(VexaGlassComponentColors::primaryFill);
}
QColor VexaGlassTokensObject::primaryFillPressed() const {
    return toQColor(VexaGlassComponentColors::primaryFillPressed);
}
QColor VexaGlassTokensObject::primaryLabel() const {
    return toQColor(VexaGlassComponentColors::primaryLabel);
}
QColor VexaGlassTokensObject::toastFill() const {
    return toQColor(VexaGlassComponentColors::toastFill);
}
QColor VexaGlassTokensObject::toastShadow() const {
    return toQColor(VexaGlassComponentColors::toastShadow);
}
QColor VexaGlassTokensObject::toastText() const {
    return toQColor(VexaGlassComponentColors::toastText);
}
QColor VexaGlassTokensObject::groundGlow() const {
    return toQColor(VexaGlassComponentColors::groundGlow);
}
QColor VexaGlassTokensObject::groundGlowEnd() const {
    return toQColor(VexaGlassComponentColors::groundGlowEnd);
}
