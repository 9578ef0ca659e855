// What the screens share: an item looked up by its objectName in a built window, walking the
// visual tree (items a Repeater or Loader makes have no QObject parent to search), and a part of
// a view shown alone in a window on the studio's ground.
#pragma once

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QUrl>
#include <cstdio>
#include <memory>

namespace shell_screens {

inline QQuickItem* findItem(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) return root;
    for (QQuickItem* item : root->childItems()) {
        if (QQuickItem* found = findItem(item, name)) return found;
    }
    return nullptr;
}

// `body` (QML importing QtQuick, VexaKit and VexaLumo) over the deep violet ground; null, with
// the engine's message, when it does not load.
inline std::unique_ptr<QQuickWindow> showOnGround(QQmlEngine& engine, const QString& body,
                                                  QSize size) {
    QQmlComponent component(&engine);
    component.setData(("import QtQuick\nimport VexaKit\nimport VexaLumo\nItem {\n"
                       "VexaGroundBackground { palette: \"deepViolet\" }\n" +
                       body + "\n}")
                          .toUtf8(),
                      QUrl());
    auto* item = qobject_cast<QQuickItem*>(component.create());
    if (item == nullptr) {
        std::fprintf(stderr, "shell-screens: %s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    auto window = std::make_unique<QQuickWindow>();
    window->resize(size);
    item->setParent(window.get());
    item->setParentItem(window->contentItem());
    item->setSize(size);
    window->show();
    return window;
}

}  // namespace shell_screens
