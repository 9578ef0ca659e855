// A column that stacks its children top to bottom as Column does, and shows only those that lie
// within its viewport (the message list), a viewport's height to spare either way. The scene
// graph, walked whole at every frame, then holds what is on screen however long an answer
// grows. Children keep their place and height while hidden; without a viewport all show.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QPointer>
#include <QQuickItem>
#include <vector>

class LumoViewportColumn : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    Q_PROPERTY(QQuickItem* viewport READ viewport WRITE setViewport NOTIFY viewportChanged)
    // How many children show now: for tests and a look at what a long text costs.
    Q_PROPERTY(int shownCount READ shownCount NOTIFY shownCountChanged)

public:
    explicit LumoViewportColumn(QQuickItem* parent = nullptr);
    ~LumoViewportColumn() override;

    qreal spacing() const { return spacing_; }
    void setSpacing(qreal spacing);
    QQuickItem* viewport() const { return viewport_; }
    void setViewport(QQuickItem* viewport);
    int shownCount() const { return shownCount_; }

signals:
    void spacingChanged();
    void viewportChanged();
    void shownCountChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void componentComplete() override;
    void updatePolish() override;

private:
    void restack();
    // Places the children at once: a list measures a new row before the next frame.
    void layOut();
    void relayOut();
    // Shows the children that meet the viewport's area and hides the rest; only those whose
    // state changes are touched.
    void cull();
    void watchWindow(QQuickWindow* window);

    qreal spacing_ = 0;
    QPointer<QQuickItem> viewport_;
    // The stacked children in their order (a Repeater among them is left out).
    std::vector<QQuickItem*> stacked_;
    // The children shown after the last pass, as a range of stacked_.
    std::size_t shownBegin_ = 0;
    std::size_t shownEnd_ = 0;
    int shownCount_ = 0;
    QMetaObject::Connection frames_;
};
