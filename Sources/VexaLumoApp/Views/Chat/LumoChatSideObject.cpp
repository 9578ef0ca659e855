/*
 * Turns plain QML values into the texts, colours and layout numbers of the chat side views. Raw
 * language strings become enum values, counts become unsigned sizes, LumoChatSideRules supplies
 * most of the wording, and the results go back as Qt types. The one instance comes from create(),
 * and the only state that changes is the tick its timer raises, which lets a binding on an age
 * label run again although its data stayed the same.
 */
#include "VexaLumoApp/Views/Chat/LumoChatSideObject.hpp"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <chrono>

#include "VexaKit/Design/VexaGlassTokens.hpp"
#include "VexaKit/Design/VexaGlassTokensObject.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"
#include "VexaLumoApp/Views/Chat/LumoChatSideRules.hpp"
#include "VexaLumoApp/Views/LumoGlassControls/LumoRelativeTime.hpp"
#include "VexaLumoCore/Models/LumoProviderKind.hpp"

namespace {

// An unknown or empty raw value falls back to English, so the text methods have a language to work
// with whatever QML passes.
VexaLanguage languageOf(const QString& raw) {
    return VexaLanguage::fromRawValue(raw.toStdString()).value_or(VexaLanguage::en);
}

// The size is passed along because a string_view need not end in a null byte. The bytes are
// copied, so a temporary std::string may be given.
QString fromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Scales the alpha the colour already has instead of replacing it: an accent at alpha 0.5 with
// opacity 0.24 ends up at 0.12.
QColor withOpacity(const QColor& color, double opacity) {
    QColor tinted = color;
    tinted.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return tinted;
}

}  // namespace

LumoChatSideObject::LumoChatSideObject() {
    clock_.setInterval(std::chrono::seconds(30));
    connect(&clock_, &QTimer::timeout, this, [this] {
        ++clockTick_;
        emit clockTickChanged();
    });
    clock_.start();
}

LumoChatSideObject* LumoChatSideObject::create(QQmlEngine*, QJSEngine*) {
    static LumoChatSideObject instance;
    return vexaKeptByCpp(instance);
}

int LumoChatSideObject::welcomeGridColumns(double areaWidth) const {
    return LumoChatSideRules::welcomeGridColumns(areaWidth);
}

QString LumoChatSideObject::footerStatusText(bool endpointReachable,
                                             const QString& language) const {
    return fromStd(LumoChatSideRules::footerStatusText(endpointReachable, languageOf(language)));
}

QColor LumoChatSideObject::footerStatusColor(bool endpointReachable) const {
    return toQColor(endpointReachable ? VexaGlassTokens::success : VexaGlassTokens::warning);
}

// A raw value that matches no known provider comes back unchanged, so the offline banner, which
// calls this too, still has a name to show.
QString LumoChatSideObject::providerShortName(const QString& provider) const {
    const auto kind = fromRaw<LumoProviderKind>(provider.toStdString());
    return kind ? fromStd(shortName(*kind)) : provider;
}

// The absent result for a blank draft becomes an empty string here, which callers must read as
// "nothing to commit".
QString LumoChatSideObject::committedRename(const QString& draft) const {
    return fromStd(LumoChatSideRules::committedRename(draft.toStdString()).value_or(""));
}

// Negative counts are raised to 0 before the cast; -1 would otherwise turn into a huge unsigned
// number in the badge.
QString LumoChatSideObject::ragBadgeText(int activeCollectionCount) const {
    return fromStd(LumoChatSideRules::ragBadgeText(
        static_cast<std::size_t>(std::max(activeCollectionCount, 0))));
}

QString LumoChatSideObject::countAndAgeText(int messageCount, const QDateTime& updatedAt,
                                            const QString& language) const {
    const LumoRelativeTime::Instant instant{
        std::chrono::milliseconds(updatedAt.toMSecsSinceEpoch())};
    return fromStd(LumoChatSideRules::countAndAgeText(
        static_cast<std::size_t>(std::max(messageCount, 0)),
        LumoRelativeTime::shortLabel(instant, languageOf(language))));
}

QString LumoChatSideObject::offlineBannerMessage(const QString& provider, const QString& endpoint,
                                                 const QString& language) const {
    return fromStd(LumoChatSideRules::offlineBannerMessage(
        providerShortName(provider).toStdString(), endpoint.toStdString(), languageOf(language)));
}

// Selection is tested first, so a row that is both selected and hovered keeps the accent.
// rowBorder() uses the same order.
QColor LumoChatSideObject::rowFill(const QColor& accent, bool isSelected, bool isHovered) const {
    if (isSelected) return withOpacity(accent, 0.24);
    return isHovered ? toQColor(VexaGlassTokens::surface1) : QColor(Qt::transparent);
}

QColor LumoChatSideObject::rowBorder(const QColor& accent, bool isSelected, bool isHovered) const {
    if (isSelected) return withOpacity(accent, 0.52);
    return isHovered ? toQColor(VexaGlassTokens::borderSubtle) : QColor(Qt::transparent);
}

// Falls back to the home folder when the system names no documents folder or the named one does
// not exist on disk.
QUrl LumoChatSideObject::proposedSaveLocation(const QString& fileName) const {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    return QUrl::fromLocalFile(QDir(folder).filePath(fileName));
}
