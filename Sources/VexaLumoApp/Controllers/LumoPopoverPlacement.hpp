// Where the tray popover opens: at the tray item, on the screen that holds it. The tray
// controller gives the item's geometry (an X11 tray icon), or the point a StatusNotifierItem
// host's activation names, or the pointer; tables test the rule.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// Below an anchor in the top half of its screen, above one in the bottom half, centred on it
// and kept whole within that screen's available area. The screen is the one whose area holds
// the anchor's centre, else the nearest; with no area at all the anchor stays where it is.
QPoint lumoPopoverPosition(const QRect& anchor, const QSize& size, const QList<QRect>& screenAreas);
