// Emblems for QML images: `Image { source: "image://emblem/vexalumo/64/glass" }`, where the parts
// are the raw id, the pixel size and "glass" or "tpl". Served from the renderer's cache with the
// renderer's sizing rules (as a request of that many points at scale 1).
#pragma once

#include <QQmlEngine>
#include <QQuickImageProvider>

class VexaEmblemImageProvider : public QQuickImageProvider {
public:
    static constexpr const char* kProviderName = "emblem";

    VexaEmblemImageProvider() : QQuickImageProvider(QQmlImageProviderBase::Image) {}

    // A null image for an unknown id, a size that is not a number or another style.
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

// Adds the provider to the engine under "emblem" unless it already has one.
void vexaInstallEmblemImageProvider(QQmlEngine& engine);
