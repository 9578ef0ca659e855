// `LumoStudio.dataNotices`: the notice over the studio's workspaces that stays until dismissed
// and tells which data files could not be read or saved in this run, and where. Each file is
// told about once per kind and run, however often its saves fail; a file that is read again
// (the knowledge base's) and loads takes its unreadable line back.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "LumoDataFileNoticeRules.hpp"
#include "LumoStudioAreaContext.hpp"

class LumoStudioDataNotices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the studio view model")
    Q_PROPERTY(bool isShown READ isShown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // One line per notice shown, oldest first.
    Q_PROPERTY(QStringList lines READ lines NOTIFY changed)
    Q_PROPERTY(QString dismissTitle READ dismissTitle NOTIFY changed)

public:
    explicit LumoStudioDataNotices(LumoStudioAreaContext context);

    // Shows the notice unless its file was told about with its kind in this run already. A
    // file's move aside takes the place of its unreadable line while that still shows.
    void raise(LumoDataFileNotice notice);
    // The file loads again: its unreadable line goes, and should it fail again, that is told.
    void withdrawUnreadable(const std::filesystem::path& file);
    const std::vector<LumoDataFileNotice>& shown() const { return shown_; }

    bool isShown() const { return !shown_.empty(); }
    QString title() const;
    QStringList lines() const;
    QString dismissTitle() const;

    // Hides every line shown; only a file or kind not told about yet shows again.
    Q_INVOKABLE void dismiss();

signals:
    // The lines or the language changed.
    void changed();

private:
    const LumoStudioAreaContext context_;
    std::set<std::pair<std::string, LumoDataFileNotice::Kind>> told_;
    std::vector<LumoDataFileNotice> shown_;
};
