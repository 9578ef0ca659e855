/*
 * Mirrors the current language into a Qt property. The constructor reads the language once, then
 * subscribes to the change notification. A notice that carries a language is turned into text on
 * the posting thread and queued to the bridge's thread, where it is compared, stored and
 * announced. The destructor ends the subscription by its token.
 */
#include "VexaKit/UI/VexaLanguageBridge.hpp"

#include <QMetaObject>
#include <QPointer>

#include "VexaKit/Localization/VexaLanguage.hpp"

namespace {
QString rawText(VexaLanguage language) {
    const auto raw = language.rawValue();
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}
}  // namespace

VexaLanguageBridge::VexaLanguageBridge(QObject* parent)
    : QObject(parent), language_(rawText(VexaLanguage::current())) {
    QPointer<VexaLanguageBridge> self(this);
    observer_ = VexaNotificationCenter::defaultCenter().addObserver(
        std::string(VexaLanguage::didChangeNotification), [self](const std::any& object) {
            const auto* language = std::any_cast<VexaLanguage>(&object);
            if (language == nullptr) return;
            const QString raw = rawText(*language);
            // Posted on any thread; the property changes on the bridge's own thread.
            QMetaObject::invokeMethod(
                self.data(),
                [self, raw] {
                    // Two queued notices for the same language announce it once, because the
                    // second finds the value already stored.
                    if (!self || self->language_ == raw) return;
                    self->language_ = raw;
                    emit self->languageChanged();
                },
                Qt::QueuedConnection);
        });
}

VexaLanguageBridge::~VexaLanguageBridge() {
    VexaNotificationCenter::defaultCenter().removeObserver(observer_);
}
