/*
 * Replaces the application's default font with a 13-pixel family list, keeping the current font's
 * other attributes.
 */
#include "VexaKit/Design/VexaUIFont.hpp"

#include <QFont>
#include <QGuiApplication>
#include <QStringList>

void vexaInstallUIFont() {
    QFont font = QGuiApplication::font();
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("Noto Color Emoji"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(13);
    QGuiApplication::setFont(font);
}
