/*
 * Picks the screen area nearest the anchor's centre, chooses the side by that area's middle, then
 * clamps the result into the area.
 */
#include "LumoPopoverPlacement.hpp"

#include <algorithm>
#include <limits>

namespace {

// Squared distance from `point` to the nearest point of `area`; 0 inside it.
qint64 distanceSquared(const QRect& area, const QPoint& point) {
    const qint64 dx = std::max({area.left() - point.x(), 0, point.x() - area.right()});
    const qint64 dy = std::max({area.top() - point.y(), 0, point.y() - area.bottom()});
    return dx * dx + dy * dy;
}

}  // namespace

QPoint lumoPopoverPosition(const QRect& anchor, const QSize& size,
                           const QList<QRect>& screenAreas) {
    const QPoint centre = anchor.center();
    const QRect* area = nullptr;
    qint64 nearest = std::numeric_limits<qint64>::max();
    for (const QRect& candidate : screenAreas) {
        const qint64 distance = distanceSquared(candidate, centre);
        if (distance < nearest) {
            nearest = distance;
            area = &candidate;
        }
    }
    const QRect screen = area ? *area : QRect(anchor.topLeft(), size);
    const bool below = centre.y() < screen.center().y();
    QPoint position(centre.x() - size.width() / 2,
                    below ? anchor.bottom() + 4 : anchor.top() - size.height() - 4);
    // QRect's right() is left + width - 1, hence the + 1: on a 1920-wide screen at 0, a 300-wide
    // popover gets x of at most 1919 - 300 + 1 = 1620. The max keeps the bounds in order for a
    // popover wider than the screen, which then starts at the left edge.
    position.setX(std::clamp(position.x(), screen.left(),
                             std::max(screen.left(), screen.right() - size.width() + 1)));
    position.setY(std::clamp(position.y(), screen.top(),
                             std::max(screen.top(), screen.bottom() - size.height() + 1)));
    return position;
}
