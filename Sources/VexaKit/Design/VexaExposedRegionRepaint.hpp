// Draws again the parts of a Qt Quick window that another window stopped covering. Where nothing
// composites the screen (X11 without a compositor), the part a closed panel or popup uncovered
// is the window's to draw again, and Qt Quick draws a frame only when its scene changed; its
// software renderer, moreover, repaints only what changed. Without this, the closed window's
// picture stays on screen until that part of the scene changes. Used by every window the app makes.
#pragma once

class QQuickWindow;

// Watches the window for the regions the system asks it to paint again and has the next frame
// draw them. Call once, when the window is made.
void vexaRepaintExposedRegions(QQuickWindow& window);
