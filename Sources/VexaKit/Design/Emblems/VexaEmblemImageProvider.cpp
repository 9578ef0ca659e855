/*
 * Turns an image URL's id into an emblem bitmap: it splits the id, checks its three parts and asks
 * the shared renderer for the picture. A malformed id ends in a null image before anything is
 * rendered. The install function can be called again on the same engine without adding a second
 * provider.
 */
#include "VexaKit/Design/Emblems/VexaEmblemImageProvider.hpp"

#include "VexaKit/Design/Emblems/VexaEmblemRenderer.hpp"

QImage VexaEmblemImageProvider::requestImage(const QString& id, QSize* size,
                                             const QSize& /*requestedSize*/) {
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() != 3) return {};
    const auto identity = fromRaw<VexaAppIdentity>(parts[0].toStdString());
    bool isNumber = false;
    const double pixels = parts[1].toDouble(&isNumber);
    const bool asTemplate = parts[2] == QLatin1String("tpl");
    if (!identity || !isNumber || (!asTemplate && parts[2] != QLatin1String("glass"))) return {};
    // The URL names pixels: the image is shown at its pixel size.
    QImage bitmap = VexaEmblemRenderer::image(*identity, pixels, 1, asTemplate).bitmap;
    // The cached bitmap may carry another ratio: 12 points give 16 pixels at ratio 1.33. Setting 1
    // here detaches this copy and leaves the cached one alone.
    bitmap.setDevicePixelRatio(1);
    if (size != nullptr) *size = bitmap.size();
    return bitmap;
}

void vexaInstallEmblemImageProvider(QQmlEngine& engine) {
    if (engine.imageProvider(VexaEmblemImageProvider::kProviderName) != nullptr) return;
    // The engine owns its providers.
    engine.addImageProvider(VexaEmblemImageProvider::kProviderName, new VexaEmblemImageProvider);
}
