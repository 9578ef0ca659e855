// The state a code card owns: whether its copy button shows "Copied". Copy puts the code alone
// (no fences, no language) on the clipboard and resets the flag 1.4 s after the press.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <chrono>

class LumoCodeBlockState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A language's raw value ("en", "tr"); an unknown one reads as English.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
    Q_PROPERTY(bool copied READ copied NOTIFY changed)
    Q_PROPERTY(QString copyTitle READ copyTitle NOTIFY changed)
    Q_PROPERTY(QString copySymbol READ copySymbol NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds kCopiedFor{1400};

    explicit LumoCodeBlockState(QObject* parent = nullptr) : QObject(parent) {}

    QString language() const { return language_; }
    void setLanguage(const QString& language);
    bool copied() const { return copied_; }
    QString copyTitle() const;
    QString copySymbol() const;

    // A second press within the delay does not extend it.
    Q_INVOKABLE void copy(const QString& code);

signals:
    void changed();

private:
    void setCopied(bool copied);

    QString language_ = QStringLiteral("en");
    bool copied_ = false;
};
