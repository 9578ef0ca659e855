// Whether a panel hosts tray items right now, and where the D-Bus kind of host is found. The
// tray controller makes its item only once a host is there: Qt settles on one tray protocol
// when the first item is made, and an item made before the panel never reaches it.
#pragma once

#include <QString>

// The panel's side of the D-Bus tray protocol; its owner changes when the panel restarts.
inline const QString kLumoStatusNotifierWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
inline const QString kLumoStatusNotifierWatcherPath = QStringLiteral("/StatusNotifierWatcher");

// A StatusNotifierWatcher with a host registered on the session bus, or an X11 panel's XEmbed
// tray manager on the default screen.
bool lumoTrayHostRunning();
