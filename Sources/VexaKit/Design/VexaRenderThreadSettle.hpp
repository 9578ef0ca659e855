// Qt 6.4's threaded software render loop can hang deleting a window. Deletion sends the render
// thread two messages, "obscure" and "release for good", and waits for the thread to end. A
// thread that reads the second between two frames, rather than asleep, marks itself done but
// goes to sleep without looking again, and the deletion waits for it for ever. A window that is
// hidden first, and whose thread is then known to be asleep (or one step from it), reads both
// messages asleep and ends.
#pragma once

class QQuickWindow;

// Notes the window's render thread as it draws; call once, when the window is made.
void vexaWatchRenderThread(QQuickWindow& window);

// Hides the window and waits, briefly, until its render thread has gone to sleep. Call just
// before the window is deleted. Does nothing for a window that was not watched, or that draws
// on the GUI thread or through the GPU's loop.
void vexaSettleRenderThread(QQuickWindow& window);
