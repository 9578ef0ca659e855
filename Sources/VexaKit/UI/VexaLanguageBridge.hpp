// Brings the kit's in-process language-change notification to Qt: QML binds to `language` and
// redraws its texts when the user picks another language.
#pragma once

#include <QObject>
#include <QString>

#include "VexaKit/Utilities/VexaNotificationCenter.hpp"

class VexaLanguageBridge : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)

public:
    explicit VexaLanguageBridge(QObject* parent = nullptr);
    ~VexaLanguageBridge() override;

    // The raw value of the current language.
    QString language() const { return language_; }

signals:
    void languageChanged();

private:
    QString language_;
    VexaNotificationCenter::ObserverToken observer_ = 0;
};
