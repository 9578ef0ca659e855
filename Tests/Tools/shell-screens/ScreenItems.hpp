// Finding a screen's items by objectName, through the visual tree: items a Repeater, a Loader or
// a popup makes have no QObject parent to search.
#pragma once

#include <QQuickItem>
#include <QString>

inline QQuickItem* findScreenItem(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) return root;
    for (QQuickItem* item : root->childItems()) {
        if (QQuickItem* found = findScreenItem(item, name)) return found;
    }
    return nullptr;
}
