// The app's icon for its windows and the taskbar: its emblem in white glass on a rounded tile of
// its palette's ground, so the white glyph shows on light and dark desktops alike.
#pragma once

#include <QIcon>
#include <QImage>

#include "VexaKit/Design/Emblems/VexaAppIdentity.hpp"
#include "VexaKit/Design/VexaProductPalette.hpp"

// One tile of n by n pixels.
QImage vexaEmblemTile(VexaAppIdentity identity, VexaProductPalette palette, int pixelSize);
// Tiles at the sizes window managers and taskbars ask for.
QIcon vexaEmblemWindowIcon(VexaAppIdentity identity, VexaProductPalette palette);
