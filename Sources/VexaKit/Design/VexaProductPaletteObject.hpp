// The product palettes for QML, by raw value: `VexaProductPalette.accentColor("deepViolet")`
// and the three ground stops that VexaGroundBackground paints. An unknown name gives the
// studio's own palette, so a typo shows violet rather than nothing.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>

class QJSEngine;
class QQmlEngine;

class VexaProductPaletteObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(VexaProductPalette)
    QML_SINGLETON
    Q_PROPERTY(QString studio READ studio CONSTANT)
    Q_PROPERTY(QStringList allCases READ allCases CONSTANT)

public:
    static VexaProductPaletteObject* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // The palette this app uses.
    QString studio() const;
    QStringList allCases() const;
    Q_INVOKABLE QColor accentColor(const QString& palette) const;
    // topLeft, middle, bottomRight.
    Q_INVOKABLE QVariantList groundStops(const QString& palette) const;

private:
    VexaProductPaletteObject() = default;
};
