/*
 * Arranges the visible child items in a flow at their implicit sizes and reports the space they
 * need as its own implicit size. Changes to children, spacings or width only request a polish;
 * updatePolish then measures and places everything in one pass, so several changes before a frame
 * share one layout.
 */
#include "VexaKit/Design/VexaFlowLayout.hpp"

#include <optional>
#include <vector>

#include "VexaKit/Design/VexaFlowLayoutGeometry.hpp"

VexaFlowLayout::VexaFlowLayout(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, false);
}

void VexaFlowLayout::setSpacing(qreal spacing) {
    if (spacing == spacing_) return;
    spacing_ = spacing;
    emit spacingChanged();
    polish();
}

void VexaFlowLayout::setLineSpacing(qreal lineSpacing) {
    if (lineSpacing == lineSpacing_) return;
    lineSpacing_ = lineSpacing;
    emit lineSpacingChanged();
    polish();
}

void VexaFlowLayout::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemChildAddedChange) watch(data.item);
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange) polish();
    QQuickItem::itemChange(change, data);
}

void VexaFlowLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The measuring takes no height, and updatePolish may itself alter the height through the
    // implicit size, so only a new width asks for a layout.
    if (newGeometry.width() != oldGeometry.width()) polish();
}

// Implicit sizes are watched, not actual ones: updatePolish sets the actual sizes itself and would
// otherwise request its own rerun.
void VexaFlowLayout::watch(QQuickItem* child) {
    // A child that changes its size or shows up again moves its neighbours.
    connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
}

void VexaFlowLayout::updatePolish() {
    std::vector<QQuickItem*> shown;
    std::vector<VexaSize> sizes;
    for (QQuickItem* child : childItems()) {
        if (!child->isVisible()) continue;
        shown.push_back(child);
        sizes.push_back({child->implicitWidth(), child->implicitHeight()});
    }
    const VexaFlowSpacing gaps{spacing_, lineSpacing_};
    // Without an explicit width, width() returns the implicit width set by the last pass; passing
    // that on would hold the flow to its old measure.
    const std::optional<double> proposed =
        widthValid() ? std::optional<double>(width()) : std::nullopt;
    const VexaSize measured = measureFlow(sizes, proposed, gaps);
    setImplicitSize(measured.width, measured.height);
    const std::vector<VexaPoint> origins =
        placeFlow(sizes, {0, 0, widthValid() ? width() : measured.width, measured.height}, gaps);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        shown[i]->setPosition({origins[i].x, origins[i].y});
        shown[i]->setSize({sizes[i].width, sizes[i].height});
    }
}
