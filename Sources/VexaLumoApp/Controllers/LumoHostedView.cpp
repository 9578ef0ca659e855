/*
 * Builds a QML root item from its type name and ties it to one window at a time. build() drops the
 * old view, has lumoCreateView make the new one, then parents it to the window's content item and
 * follows that item's size. Since the item belongs to C++, drop() has to delete it, and the
 * destructor does so too.
 */
#include "LumoHostedView.hpp"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>
#include <stdexcept>

LumoHostedView::LumoHostedView(QQmlEngine& engine, QString typeName)
    : engine_(engine), typeName_(std::move(typeName)) {}

LumoHostedView::~LumoHostedView() { drop(); }

std::unique_ptr<QQuickItem> lumoCreateView(QQmlEngine& engine, const QString& typeName,
                                           const QVariantMap& properties) {
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import VexaLumo\n%1 {}\n").arg(typeName).toUtf8(), QUrl());
    // Qt 6.4 crashes creating from a component that did not load.
    if (!component.isReady())
        throw std::runtime_error("cannot load " + typeName.toStdString() + ": " +
                                 component.errorString().toStdString());
    // Held here until the cast succeeds, so a root object that is not a QQuickItem is destroyed
    // when the throw below leaves.
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    auto* item = qobject_cast<QQuickItem*>(object.get());
    if (item == nullptr)
        throw std::runtime_error("cannot build " + typeName.toStdString() + ": " +
                                 component.errorString().toStdString());
    object.release();
    // Keeps the QML engine's garbage collector from deleting an item that C++ code owns.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    return std::unique_ptr<QQuickItem>(item);
}

QQuickItem* LumoHostedView::build(QQuickWindow& window, const QVariantMap& properties) {
    drop();
    QQuickItem* item = lumoCreateView(engine_, typeName_, properties).release();
    item->setParentItem(window.contentItem());
    item->setSize(window.contentItem()->size());
    // With the item as context object, this connection ends when the item is destroyed.
    QObject::connect(window.contentItem(), &QQuickItem::widthChanged, item,
                     [item, &window] { item->setWidth(window.contentItem()->width()); });
    QObject::connect(window.contentItem(), &QQuickItem::heightChanged, item,
                     [item, &window] { item->setHeight(window.contentItem()->height()); });
    item_ = item;
    return item;
}

void LumoHostedView::drop() {
    // deleteLater: the drop may come from a signal of the view itself.
    if (item_) {
        // Takes the view off the window now; the deletion itself waits for the event loop.
        item_->setParentItem(nullptr);
        item_->deleteLater();
    }
    item_ = nullptr;
}

QQuickItem* LumoHostedView::item() const { return item_; }
