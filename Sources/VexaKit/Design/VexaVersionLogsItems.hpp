// The version-and-logs view's values for QML: one release row, and the view's texts in its
// language.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include "VexaKit/Design/VexaVersionLogsRules.hpp"

// Wraps one release row as a QML value. A gadget has no signals and these properties have no
// setters, so a view sees a change only when the whole value is replaced.
class VexaReleaseRowItem {
    Q_GADGET
    QML_VALUE_TYPE(releaseRow)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString version READ version)
    Q_PROPERTY(QString buildLine READ buildLine)
    Q_PROPERTY(QString date READ date)
    Q_PROPERTY(QString summary READ summary)
    Q_PROPERTY(QStringList details READ details)

public:
    // Lets Qt's meta-type system create an empty value before a real one is copied in.
    VexaReleaseRowItem() = default;
    // Takes the row by value and moves it in, so a caller that passes a temporary pays for no
    // string copies.
    explicit VexaReleaseRowItem(vexa_version_logs::ReleaseRow row) : row_(std::move(row)) {}

    // The text is held as UTF-8 and converted anew on each read; nothing is cached.
    QString id() const { return QString::fromStdString(row_.id); }
    QString version() const { return QString::fromStdString(row_.version); }
    QString buildLine() const { return QString::fromStdString(row_.buildLine); }
    QString date() const { return QString::fromStdString(row_.date); }
    QString summary() const { return QString::fromStdString(row_.summary); }
    // Builds a new list on each call, so a caller that indexes it repeatedly does better to keep
    // the result.
    QStringList details() const;

    // Compares the wrapped rows, so ReleaseRow must itself support ==; otherwise this operator is
    // deleted.
    bool operator==(const VexaReleaseRowItem&) const = default;

private:
    vexa_version_logs::ReleaseRow row_;
};

// Carries the view's labels as one read-only value. Showing another language means assigning a new
// item built from other texts, which replaces the labels together.
class VexaVersionLogsTextsItem {
    Q_GADGET
    QML_VALUE_TYPE(versionLogsTexts)
    Q_PROPERTY(QString versionCardTitle READ versionCardTitle)
    Q_PROPERTY(QString versionCardDescription READ versionCardDescription)
    Q_PROPERTY(QString versionChipTitle READ versionChipTitle)
    Q_PROPERTY(QString buildChipTitle READ buildChipTitle)
    Q_PROPERTY(QString releaseCardTitle READ releaseCardTitle)
    Q_PROPERTY(QString noReleases READ noReleases)
    Q_PROPERTY(QString logCardTitle READ logCardTitle)
    Q_PROPERTY(QString refreshToolTip READ refreshToolTip)
    Q_PROPERTY(QString folder READ folder)
    Q_PROPERTY(QString clear READ clear)
    Q_PROPERTY(QString noEntries READ noEntries)
    Q_PROPERTY(QString close READ close)

public:
    VexaVersionLogsTextsItem() = default;
    explicit VexaVersionLogsTextsItem(VexaVersionLogsTexts texts) : texts_(std::move(texts)) {}

    QString versionCardTitle() const { return q(texts_.versionCardTitle); }
    QString versionCardDescription() const { return q(texts_.versionCardDescription); }
    QString versionChipTitle() const { return q(texts_.versionChipTitle); }
    QString buildChipTitle() const { return q(texts_.buildChipTitle); }
    QString releaseCardTitle() const { return q(texts_.releaseCardTitle); }
    QString noReleases() const { return q(texts_.noReleases); }
    QString logCardTitle() const { return q(texts_.logCardTitle); }
    QString refreshToolTip() const { return q(texts_.refreshToolTip); }
    QString folder() const { return q(texts_.folder); }
    QString clear() const { return q(texts_.clear); }
    QString noEntries() const { return q(texts_.noEntries); }
    QString close() const { return q(texts_.close); }

private:
    // Shared by the getters, so the UTF-8 conversion is written in one place.
    static QString q(const std::string& text) { return QString::fromStdString(text); }

    VexaVersionLogsTexts texts_;
};
