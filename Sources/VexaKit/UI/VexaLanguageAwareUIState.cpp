#include "VexaKit/UI/VexaLanguageAwareUIState.hpp"

#include <QMetaObject>
#include <QPointer>
#include <string>

VexaLanguageAwareUIState::VexaLanguageAwareUIState(QObject* parent) : QObject(parent) {
    // Held weakly: the registration never keeps a released state alive.
    QPointer<VexaLanguageAwareUIState> self(this);
    observer_ = VexaNotificationCenter::defaultCenter().addObserver(
        std::string(VexaLanguage::didChangeNotification), [self](const std::any&) {
            if (!self) return;
            // Queued, so the rise comes in a later turn of the state's thread, once the new
            // language is stored; one rise per notification. A state gone by then drops it.
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (!self) return;
                    ++self->languageRevision_;
                    emit self->languageRevisionChanged();
                },
                Qt::QueuedConnection);
        });
}

VexaLanguageAwareUIState::~VexaLanguageAwareUIState() {
    VexaNotificationCenter::defaultCenter().removeObserver(observer_);
}

VexaLanguage VexaLanguageAwareUIState::resolveLanguage(std::optional<VexaLanguage> language) {
    return language.value_or(VexaLanguage::current());
}

QString VexaLanguageAwareUIState::resolvedLanguage(const QString& language) const {
    const std::string_view raw =
        resolveLanguage(VexaLanguage::fromRawValue(language.toStdString())).rawValue();
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}
