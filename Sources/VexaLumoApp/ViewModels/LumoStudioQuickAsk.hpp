// The Quick Ask panel's own state of `LumoStudio.quickAsk`: its prompt. The answer streams
// through the stream buffer.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <string>

class LumoStudioViewModel;

class LumoStudioQuickAsk : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the studio view model")
    Q_PROPERTY(QString quickAskPromptText READ promptTextValue WRITE setPromptText NOTIFY
                   promptTextChanged)

public:
    explicit LumoStudioQuickAsk(LumoStudioViewModel& studio);

    const std::string& promptText() const { return promptText_; }
    void setPromptText(std::string text);
    QString promptTextValue() const { return QString::fromStdString(promptText_); }
    void setPromptText(const QString& text) { setPromptText(text.toStdString()); }

signals:
    void promptTextChanged();

private:
    LumoStudioViewModel& studio_;
    std::string promptText_;
};
