#include "LumoViewportColumn.hpp"

#include <QQuickWindow>
#include <algorithm>

LumoViewportColumn::LumoViewportColumn(QQuickItem* parent) : QQuickItem(parent) {}

LumoViewportColumn::~LumoViewportColumn() {
    // The children outlive this part of the column (the base destroys them) and would still
    // report their heights to it.
    for (QQuickItem* child : childItems()) disconnect(child, nullptr, this, nullptr);
    disconnect(frames_);
}

void LumoViewportColumn::setSpacing(qreal spacing) {
    if (spacing == spacing_) return;
    spacing_ = spacing;
    emit spacingChanged();
    relayOut();
}

void LumoViewportColumn::setViewport(QQuickItem* viewport) {
    if (viewport == viewport_) return;
    viewport_ = viewport;
    emit viewportChanged();
    polish();
}

void LumoViewportColumn::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemChildAddedChange) {
        QQuickItem* child = value.item;
        connect(child, &QQuickItem::heightChanged, this, &LumoViewportColumn::relayOut);
        restack();
        relayOut();
    } else if (change == ItemChildRemovedChange) {
        disconnect(value.item, nullptr, this, nullptr);
        // Told before the child leaves the list of children, or while it is being destroyed.
        std::erase(stacked_, value.item);
        shownBegin_ = 0;
        shownEnd_ = stacked_.size();
        relayOut();
    } else if (change == ItemSceneChange) {
        watchWindow(value.window);
    }
    QQuickItem::itemChange(change, value);
}

void LumoViewportColumn::watchWindow(QQuickWindow* window) {
    disconnect(frames_);
    // The list scrolls and rows above change height without telling this column: the culling
    // is checked before each frame, which costs a search among the children.
    if (window != nullptr)
        frames_ = connect(window, &QQuickWindow::afterAnimating, this, &LumoViewportColumn::cull);
}

void LumoViewportColumn::restack() {
    // In the children's order, which a Repeater sets after it adds one, without telling.
    std::vector<QQuickItem*> stacked;
    stacked.reserve(stacked_.size() + 1);
    for (QQuickItem* child : childItems()) {
        // The Repeater that makes the children sits among them, drawing nothing.
        if (!child->inherits("QQuickRepeater")) stacked.push_back(child);
    }
    if (stacked == stacked_) return;
    stacked_ = std::move(stacked);
    // A new child shows until culled: the next pass looks at every one.
    shownBegin_ = 0;
    shownEnd_ = stacked_.size();
}

void LumoViewportColumn::componentComplete() {
    QQuickItem::componentComplete();
    relayOut();
}

void LumoViewportColumn::updatePolish() {
    restack();
    layOut();
    cull();
}

void LumoViewportColumn::layOut() {
    // At once, not when polished: a list measures a new row before the next frame.
    qreal y = 0;
    for (std::size_t index = 0; index < stacked_.size(); ++index) {
        if (index > 0) y += spacing_;
        stacked_[index]->setY(y);
        y += stacked_[index]->height();
    }
    setImplicitHeight(y);
}

void LumoViewportColumn::relayOut() {
    layOut();
    // Culled, with the children's order checked again, before the next frame.
    polish();
}

void LumoViewportColumn::cull() {
    std::size_t begin = 0;
    std::size_t end = stacked_.size();
    if (viewport_ != nullptr) {
        const QRectF seen =
            viewport_->mapRectToItem(this, QRectF(0, 0, viewport_->width(), viewport_->height()));
        const qreal top = seen.top() - seen.height();
        const qreal bottom = seen.bottom() + seen.height();
        // The children lie in order: the ones that meet the area are found by halves.
        const auto first = std::partition_point(
            stacked_.begin(), stacked_.end(),
            [top](const QQuickItem* child) { return child->y() + child->height() < top; });
        const auto last = std::partition_point(
            first, stacked_.end(),
            [bottom](const QQuickItem* child) { return child->y() <= bottom; });
        begin = static_cast<std::size_t>(first - stacked_.begin());
        end = static_cast<std::size_t>(last - stacked_.begin());
    }
    for (std::size_t index = shownBegin_; index < std::min(shownEnd_, stacked_.size()); ++index) {
        if (index < begin || index >= end) stacked_[index]->setVisible(false);
    }
    for (std::size_t index = begin; index < end; ++index) stacked_[index]->setVisible(true);
    shownBegin_ = begin;
    shownEnd_ = end;
    const int shown = static_cast<int>(end - begin);
    if (shown == shownCount_) return;
    shownCount_ = shown;
    emit shownCountChanged();
}
