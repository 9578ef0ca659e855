/*
 * Turns the clipboard's image into a PNG attachment. PNG bytes pass through undecoded; otherwise
 * an image is decoded and encoded again as PNG. A failed step gives an empty optional, so the
 * caller gets a filled screenshot or none.
 */
#include "VexaKit/UI/VexaFeedbackPasteboard.hpp"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QStringList>
#include <chrono>
#include <string>

#include "VexaKit/Utilities/VexaJSON.hpp"

namespace VexaFeedbackService {

namespace {

QImage imageOnClipboard(const QMimeData& data) {
    // Tries the formats in the order the clipboard lists them; one that Qt can't decode gives a
    // null image and the next is tried.
    for (const QString& format : data.formats()) {
        if (!format.startsWith(QLatin1String("image/"))) continue;
        QImage image = QImage::fromData(data.data(format));
        if (!image.isNull()) return image;
    }
    // Formats the platform converts itself (such as application/x-qt-image).
    return data.hasImage() ? qvariant_cast<QImage>(data.imageData()) : QImage();
}

}  // namespace

std::optional<VexaFeedbackScreenshot> readScreenshotFromPasteboard() {
    // The clipboard needs a QGuiApplication; the cast is also null when no application exists at
    // all.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return std::nullopt;
    }
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (data == nullptr) return std::nullopt;

    QByteArray png = data->hasFormat(QStringLiteral("image/png"))
                         ? data->data(QStringLiteral("image/png"))
                         : QByteArray();
    // Also reached when image/png is offered but its data comes back empty.
    if (png.isEmpty()) {
        const QImage image = imageOnClipboard(*data);
        if (image.isNull()) return std::nullopt;
        // The buffer writes into png itself, so both paths leave their result there.
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || png.isEmpty()) {
            return std::nullopt;
        }
    }

    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    VexaFeedbackScreenshot screenshot;
    screenshot.id = vexa_json::makeUUID();
    screenshot.filename = "clipboard-" + std::to_string(seconds) + ".png";
    screenshot.mimeType = "image/png";
    // The length is passed explicitly because PNG data contains zero bytes.
    screenshot.data.assign(png.constData(), static_cast<std::size_t>(png.size()));
    return screenshot;
}

}  // namespace VexaFeedbackService
