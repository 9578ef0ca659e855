// The state of one version-and-logs view: the level filter, the log rows and release rows it
// shows, and whether Copy ran, with the view's actions on the app's logger. Made with the view,
// so each showing starts on "All" with "Copy"; the view calls reloadAll() as it comes on screen.
// Main thread only; every logger call is synchronous.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

#include "VexaKit/Design/VexaAppLoggerObject.hpp"
#include "VexaKit/Design/VexaLogEntryListModel.hpp"
#include "VexaKit/Design/VexaVersionLogsItems.hpp"

class VexaVersionLogsViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Picks the release records, the brand mark and the shared logger when none is given.
    Q_PROPERTY(QString appName READ appName WRITE setAppName NOTIFY appNameChanged)
    // A language code; empty follows the app's current language.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    // Null: the process's shared logger for the app name.
    Q_PROPERTY(VexaAppLoggerObject* logger READ logger WRITE setLogger NOTIFY loggerChanged)
    // Where the release log is read; empty: the program's resources.
    Q_PROPERTY(QString releaseLogFolder READ releaseLogFolder WRITE setReleaseLogFolder NOTIFY
                   releaseLogFolderChanged)
    // Release records in their JSON form, shown when the release log holds none for the app.
    Q_PROPERTY(QVariantList fallbackReleases READ fallbackReleases WRITE setFallbackReleases NOTIFY
                   fallbackReleasesChanged)
    // The lowest level listed, as a VexaLogLevel number (0 debug … 3 error).
    Q_PROPERTY(int selectedMinLevel READ selectedMinLevel WRITE setSelectedMinLevel NOTIFY
                   selectedMinLevelChanged)
    Q_PROPERTY(VexaLogEntryListModel* entries READ entries CONSTANT)
    Q_PROPERTY(QList<VexaReleaseRowItem> releases READ releases NOTIFY releasesChanged)
    Q_PROPERTY(bool copiedToast READ copiedToast NOTIFY copiedToastChanged)
    Q_PROPERTY(QString copyTitle READ copyTitle NOTIFY copiedToastChanged)
    Q_PROPERTY(VexaVersionLogsTextsItem texts READ texts NOTIFY textsChanged)
    Q_PROPERTY(QStringList levelTitles READ levelTitles NOTIFY textsChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY textsChanged)
    Q_PROPERTY(QString versionChipValue READ versionChipValue NOTIFY versionChanged)
    Q_PROPERTY(QString buildChipValue READ buildChipValue NOTIFY versionChanged)
    Q_PROPERTY(QString logFileName READ logFileName NOTIFY loggerChanged)
    Q_PROPERTY(QString brandStyle READ brandStyle NOTIFY appNameChanged)
    Q_PROPERTY(QString brandApp READ brandApp NOTIFY appNameChanged)

public:
    explicit VexaVersionLogsViewState(QObject* parent = nullptr);

    QString appName() const { return appName_; }
    void setAppName(const QString& appName);
    QString language() const { return language_; }
    void setLanguage(const QString& language);
    VexaAppLoggerObject* logger() const { return logger_; }
    void setLogger(VexaAppLoggerObject* logger);
    QString releaseLogFolder() const { return releaseLogFolder_; }
    void setReleaseLogFolder(const QString& folder);
    QVariantList fallbackReleases() const { return fallbackReleasesValue_; }
    void setFallbackReleases(const QVariantList& records);
    int selectedMinLevel() const { return static_cast<int>(selectedMinLevel_); }
    // Reloads the entries.
    void setSelectedMinLevel(int level);

    VexaLogEntryListModel* entries() { return &entries_; }
    QList<VexaReleaseRowItem> releases() const;
    bool copiedToast() const { return copiedToast_; }
    QString copyTitle() const;
    VexaVersionLogsTextsItem texts() const;
    QStringList levelTitles() const;
    QString heading() const;
    QString versionChipValue() const;
    QString buildChipValue() const;
    QString logFileName() const;
    QString brandStyle() const;
    QString brandApp() const;

    // Releases and entries, as the view comes on screen.
    Q_INVOKABLE void reloadAll();
    // Entries only: the filter, Refresh and Clear.
    Q_INVOKABLE void reloadEntries();
    // The newest 250 matching lines, oldest first, as plain text on the clipboard.
    Q_INVOKABLE void copyLogs();
    Q_INVOKABLE void revealLogFolder();
    // Deletes the log and its rotations at once, without asking, and reloads the entries.
    Q_INVOKABLE void clearLogs();

signals:
    void appNameChanged();
    void languageChanged();
    void loggerChanged();
    void releaseLogFolderChanged();
    void fallbackReleasesChanged();
    void selectedMinLevelChanged();
    void releasesChanged();
    void copiedToastChanged();
    void textsChanged();
    void versionChanged();

private:
    VexaLanguage resolvedLanguage() const;
    // Null without a logger and without an app name.
    VexaAppLogger* activeLogger() const;

    QString appName_;
    QString language_;
    QPointer<VexaAppLoggerObject> logger_;
    QString releaseLogFolder_;
    QVariantList fallbackReleasesValue_;
    std::vector<VexaReleaseLogRecord> fallbackRecords_;
    std::vector<VexaReleaseLogRecord> records_;
    VexaLogLevel selectedMinLevel_ = VexaLogLevel::debug;
    bool copiedToast_ = false;
    VexaLogEntryListModel entries_;
};
