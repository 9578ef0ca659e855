// The chat workspace's own state of `LumoStudio.chat`: the composer text, and the entry points
// for sending and stopping an answer. The answer's live text is in the stream buffer.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <string>

class LumoStudioViewModel;

class LumoStudioChat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the studio view model")
    Q_PROPERTY(QString composerText READ composerTextValue WRITE setComposerText NOTIFY
                   composerTextChanged)

public:
    explicit LumoStudioChat(LumoStudioViewModel& studio);

    const std::string& composerText() const { return composerText_; }
    void setComposerText(std::string text);
    QString composerTextValue() const { return QString::fromStdString(composerText_); }
    void setComposerText(const QString& text) { setComposerText(text.toStdString()); }

    // Ends the running chat stream, keeping what arrived. Sending, and saving the partial answer
    // into its message, belong to the chat flow that fills this in.
    Q_INVOKABLE void stopStreaming();

signals:
    void composerTextChanged();

private:
    LumoStudioViewModel& studio_;
    std::string composerText_;
};
