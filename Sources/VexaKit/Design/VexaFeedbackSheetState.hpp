// The state of one in-app feedback sheet and the actions behind its controls: the kind, the
// four texts, the screenshots (clipboard or files), sending the note to the maker's feedback
// service and the receipt. Made with the sheet and dropped with it; nothing is stored. Main
// thread only; the upload runs on a worker and goes on when the sheet closes, but its outcome
// then reaches nobody.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <map>
#include <string>

#include "VexaKit/Design/VexaFeedbackSheetItems.hpp"
#include "VexaKit/Design/VexaFeedbackSheetRules.hpp"

class VexaFeedbackSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The presenting app: the subtitle, the version line, the brand mark and every service call.
    Q_PROPERTY(QString appName READ appName WRITE setAppName NOTIFY appNameChanged)
    // A language code for the sheet's own texts; empty follows the app's current language.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    // The feedback site's address; empty: the service resolves it.
    Q_PROPERTY(QString baseURL READ baseURL WRITE setBaseURL NOTIFY baseURLChanged)

    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY draftChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString senderName READ senderName WRITE setSenderName NOTIFY senderNameChanged)
    Q_PROPERTY(QString subject READ subject WRITE setSubject NOTIFY subjectChanged)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)

    Q_PROPERTY(QList<VexaFeedbackScreenshotItem> screenshots READ screenshots NOTIFY draftChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY draftChanged)
    // Empty while no banner or hint shows.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY draftChanged)
    Q_PROPERTY(QString statusHint READ statusHint NOTIFY draftChanged)
    Q_PROPERTY(bool hasReceipt READ hasReceipt NOTIFY draftChanged)
    Q_PROPERTY(QString receiptMessage READ receiptMessage NOTIFY draftChanged)
    Q_PROPERTY(QString referenceText READ referenceText NOTIFY draftChanged)
    Q_PROPERTY(QString attachmentsText READ attachmentsText NOTIFY draftChanged)
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY draftChanged)

    Q_PROPERTY(VexaFeedbackSheetTextsItem texts READ texts NOTIFY textsChanged)
    Q_PROPERTY(QList<VexaFeedbackKindTile> kindTiles READ kindTiles NOTIFY textsChanged)
    Q_PROPERTY(QString versionText READ versionText NOTIFY textsChanged)
    Q_PROPERTY(bool isRightToLeft READ isRightToLeft NOTIFY textsChanged)
    Q_PROPERTY(QString brandStyle READ brandStyle NOTIFY appNameChanged)
    Q_PROPERTY(QString brandApp READ brandApp NOTIFY appNameChanged)

public:
    explicit VexaFeedbackSheetState(QObject* parent = nullptr);

    QString appName() const { return appName_; }
    void setAppName(const QString& appName);
    QString language() const { return language_; }
    void setLanguage(const QString& language);
    QString baseURL() const { return baseURL_; }
    void setBaseURL(const QString& baseURL);

    QString kind() const;
    // A raw value; another text changes nothing.
    void setKind(const QString& kind);
    QString email() const;
    void setEmail(const QString& email);
    QString senderName() const;
    void setSenderName(const QString& senderName);
    QString subject() const;
    void setSubject(const QString& subject);
    QString message() const;
    void setMessage(const QString& message);

    QList<VexaFeedbackScreenshotItem> screenshots() const;
    bool isSubmitting() const { return draft_.isSubmitting; }
    QString errorMessage() const;
    QString statusHint() const;
    bool hasReceipt() const { return draft_.receipt.has_value(); }
    QString receiptMessage() const;
    QString referenceText() const;
    QString attachmentsText() const;
    QString sendLabel() const;
    VexaFeedbackSheetTextsItem texts() const;
    QList<VexaFeedbackKindTile> kindTiles() const;
    QString versionText() const;
    bool isRightToLeft() const;
    QString brandStyle() const;
    QString brandApp() const;

    const VexaFeedbackDraft& draft() const { return draft_; }

    // The clipboard's image as a new screenshot.
    Q_INVOKABLE void pasteFromClipboard();
    // Clears the error banner; the view opens its file chooser after it.
    Q_INVOKABLE void beginChoosingFiles();
    // The files chosen, in the chooser's order: each is checked to be a regular file within the
    // size limit before it is read.
    Q_INVOKABLE void addScreenshotFiles(const QList<QUrl>& files);
    Q_INVOKABLE void removeScreenshot(const QString& id);
    // Sends a snapshot of the note; the send button is disabled meanwhile.
    Q_INVOKABLE void submitFeedback();
    // The web form in the browser; when none opens, the banner says so with the address.
    Q_INVOKABLE void openInBrowser();
    Q_INVOKABLE void startAnotherNote();

signals:
    void appNameChanged();
    void languageChanged();
    void baseURLChanged();
    void draftChanged();
    void emailChanged();
    void senderNameChanged();
    void subjectChanged();
    void messageChanged();
    void textsChanged();

private:
    VexaLanguage resolvedLanguage() const;
    // After a change of the screenshots or the other fields the draft shows.
    void publish();
    void setText(std::string VexaFeedbackDraft::*field, const QString& value,
                 void (VexaFeedbackSheetState::*changed)());

    QString appName_;
    QString language_;
    QString baseURL_;
    VexaFeedbackDraft draft_;
    // Each attached screenshot's decoded thumbnail (null: not an image), by id.
    std::map<std::string, QImage> pictures_;
};
