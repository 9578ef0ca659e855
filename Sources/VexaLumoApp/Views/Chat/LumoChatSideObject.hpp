// The chat sidebar's, rows', welcome screen's and offline banner's rules for QML:
// `LumoChatSide.offlineBannerMessage(provider, endpoint, language)` and the like. Stateless
// apart from a minute clock that lets age labels move on; one instance serves every engine.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

class QJSEngine;
class QQmlEngine;

class LumoChatSideObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(LumoChatSide)
    QML_SINGLETON
    // Counts up every 30 seconds; a binding that reads it is evaluated again.
    Q_PROPERTY(int clockTick READ clockTick NOTIFY clockTickChanged)
    // The sidebar's shade over the studio ground, the footer's darker one on top of it, and the
    // rename field's well.
    Q_PROPERTY(QColor sidebarFill MEMBER sidebarFill_ CONSTANT)
    Q_PROPERTY(QColor footerFill MEMBER footerFill_ CONSTANT)
    Q_PROPERTY(QColor fieldWellFill MEMBER fieldWellFill_ CONSTANT)

public:
    static LumoChatSideObject* create(QQmlEngine*, QJSEngine*);

    int clockTick() const { return clockTick_; }

    // `language` is a language's raw value ("en", "tr"); `provider` a provider's ("ollama").
    Q_INVOKABLE int welcomeGridColumns(double areaWidth) const;
    Q_INVOKABLE QString footerStatusText(bool endpointReachable, const QString& language) const;
    Q_INVOKABLE QColor footerStatusColor(bool endpointReachable) const;
    Q_INVOKABLE QString providerShortName(const QString& provider) const;
    // The trimmed draft; empty when it is blank (nothing to save).
    Q_INVOKABLE QString committedRename(const QString& draft) const;
    Q_INVOKABLE QString ragBadgeText(int activeCollectionCount) const;
    Q_INVOKABLE QString countAndAgeText(int messageCount, const QDateTime& updatedAt,
                                        const QString& language) const;
    Q_INVOKABLE QString offlineBannerMessage(const QString& provider, const QString& endpoint,
                                             const QString& language) const;
    // Where a save dialog first proposes `fileName`: the user's documents folder.
    Q_INVOKABLE QUrl proposedSaveLocation(const QString& fileName) const;
    // A row's fill and border: the accent while selected, a glass tone while hovered.
    Q_INVOKABLE QColor rowFill(const QColor& accent, bool isSelected, bool isHovered) const;
    Q_INVOKABLE QColor rowBorder(const QColor& accent, bool isSelected, bool isHovered) const;

signals:
    void clockTickChanged();

private:
    LumoChatSideObject();

    QColor sidebarFill_{0, 0, 0, 36};   // black at 14 %
    QColor footerFill_{0, 0, 0, 46};    // black at 18 %
    QColor fieldWellFill_{0, 0, 0, 77};  // black at 30 %
    int clockTick_ = 0;
    QTimer clock_;
};
