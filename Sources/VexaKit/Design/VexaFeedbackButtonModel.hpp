// What the feedback button shows and does: its label and tooltip in a language, and opening the
// maker's web feedback form for the app, the running version, the kind and the language in the
// default browser. The button itself sends nothing and keeps no state.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "VexaKit/Cloud/VexaFeedbackService.hpp"

class VexaFeedbackButtonModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString appName READ appName WRITE setAppName NOTIFY appNameChanged)
    // The kind's raw value ("bug", "feature", "new_app", "general"); another text is "feature".
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    // A language code; empty follows the app's current language.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    // The feedback site's address; empty: the service's resolved one.
    Q_PROPERTY(QString baseURL READ baseURL WRITE setBaseURL NOTIFY baseURLChanged)
    Q_PROPERTY(QString label READ label NOTIFY languageChanged)
    Q_PROPERTY(QString toolTip READ toolTip NOTIFY languageChanged)

public:
    explicit VexaFeedbackButtonModel(QObject* parent = nullptr) : QObject(parent) {}

    QString appName() const { return appName_; }
    void setAppName(const QString& appName);
    QString kind() const { return kind_; }
    void setKind(const QString& kind);
    QString language() const { return language_; }
    void setLanguage(const QString& language);
    QString baseURL() const { return baseURL_; }
    void setBaseURL(const QString& baseURL);
    QString label() const;
    QString toolTip() const;

    // The form's address for these fields; empty when none can be formed.
    Q_INVOKABLE QString formURL() const;
    // Opens formURL() in the browser; nothing when there is none. When no browser opens it,
    // openFailed tells the text to show (the button has no place of its own for it).
    Q_INVOKABLE void open();

signals:
    void appNameChanged();
    void kindChanged();
    void languageChanged();
    void baseURLChanged();
    // Logged already; the message names the address to copy.
    void openFailed(const QString& message);

private:
    VexaFeedbackKind feedbackKind() const;
    static std::optional<std::string_view> baseOverride(const std::string& base);

    QString appName_;
    QString kind_ = QStringLiteral("feature");
    QString language_;
    QString baseURL_;
};
