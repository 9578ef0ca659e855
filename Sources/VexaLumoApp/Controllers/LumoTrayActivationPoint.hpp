// The point a StatusNotifierItem host names when the tray item is clicked. The host calls
// Activate(x, y) with the pointer's position on the screen, but Qt's tray item hands on only
// that it was activated; it logs the two numbers in its "qt.qpa.tray" category just before, on
// the same thread, so they are read from there. The tray controller holds one while it has an
// item; those log lines are kept out of the output unless the user's own rules asked for them.
#pragma once

#include <QPoint>
#include <optional>

class LumoTrayActivationPoint {
public:
    // Installs the category filter and message handler; the earlier ones keep working.
    LumoTrayActivationPoint();
    // Puts the earlier filter and handler back.
    ~LumoTrayActivationPoint();
    LumoTrayActivationPoint(const LumoTrayActivationPoint&) = delete;
    LumoTrayActivationPoint& operator=(const LumoTrayActivationPoint&) = delete;

    // The point of the activation that is being handled, once: an activation logs it just
    // before it is announced, so the slot that handles it takes it. Main thread only.
    std::optional<QPoint> take();

    // Reads "x y" as Qt's tray item logs an activation's point; nothing for any other line.
    static std::optional<QPoint> parseLoggedPoint(const QString& message);
};
