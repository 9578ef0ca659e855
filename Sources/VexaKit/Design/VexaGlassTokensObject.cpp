/*
 * Turns a kit colour into a QColor, passing its four channels as floats.
 */
#include "VexaKit/Design/VexaGlassTokensObject.hpp"

QColor toQColor(const VexaColor& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.opacity));
}
