// One root view of the app's QML module hosted in a window's content, built anew on request
// (so its own state starts fresh) and dropped on request. The tray popover and the Quick Ask
// panel host theirs this way.
#pragma once

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <memory>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

// Builds the type of the app's module with `properties` set before it completes. Throws
// std::runtime_error with QML's errors when it cannot: a broken module is a fault of the build,
// not something to run without.
std::unique_ptr<QQuickItem> lumoCreateView(QQmlEngine& engine, const QString& typeName,
                                           const QVariantMap& properties);

class LumoHostedView {
public:
    LumoHostedView(QQmlEngine& engine, QString typeName);
    ~LumoHostedView();
    LumoHostedView(const LumoHostedView&) = delete;
    LumoHostedView& operator=(const LumoHostedView&) = delete;

    // Drops any earlier view, then builds a new one (lumoCreateView) that fills the window.
    QQuickItem* build(QQuickWindow& window, const QVariantMap& properties);
    void drop();
    QQuickItem* item() const;

private:
    QQmlEngine& engine_;
    const QString typeName_;
    QPointer<QQuickItem> item_;
};
