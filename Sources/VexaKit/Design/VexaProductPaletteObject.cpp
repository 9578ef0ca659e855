/*
 * Bridges QML's string names to the typed palette functions: a name becomes an enumerator, the
 * free function looks up the colours, and the result is converted to Qt types. The object holds no
 * state of its own.
 */
#include "VexaKit/Design/VexaProductPaletteObject.hpp"

#include "VexaKit/Design/VexaGlassTokensObject.hpp"
#include "VexaKit/Design/VexaProductPalette.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"

namespace {

// Both colour lookups go through here, so the table is indexed only with a real enumerator.
VexaProductPalette paletteNamed(const QString& name) {
    return fromRaw<VexaProductPalette>(name.toStdString()).value_or(VexaProductPalette::deepViolet);
}

}  // namespace

VexaProductPaletteObject* VexaProductPaletteObject::create(QQmlEngine*, QJSEngine*) {
    static VexaProductPaletteObject instance;
    return vexaKeptByCpp(instance);
}

QString VexaProductPaletteObject::studio() const {
    return QString::fromUtf8(toRaw(VexaProductPalette::deepViolet));
}

QStringList VexaProductPaletteObject::allCases() const {
    QStringList names;
    // The leading :: is needed: inside the class, the bare name finds this member instead of the
    // free template.
    for (const VexaProductPalette palette : ::allCases<VexaProductPalette>())
        names.append(QString::fromUtf8(toRaw(palette)));
    return names;
}

QColor VexaProductPaletteObject::accentColor(const QString& palette) const {
    return toQColor(::accentColor(paletteNamed(palette)));
}

QVariantList VexaProductPaletteObject::groundStops(const QString& palette) const {
    const VexaGroundStops stops = ::groundStops(paletteNamed(palette));
    return {QVariant::fromValue(toQColor(stops.topLeft)),
            QVariant::fromValue(toQColor(stops.middle)),
            QVariant::fromValue(toQColor(stops.bottomRight))};
}
