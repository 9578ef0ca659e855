// Screens for shell-screens where long texts meet a small window: the studio at its minimum
// size, the Arena with long model names and the chat with a long collection chip in that window,
// and each menu of the menu bar open.
#pragma once

#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include "VexaLumoApp/ViewModels/LumoStudioViewModel.hpp"

namespace fit_screens {

// studio-minimum, arena-long-names, chat-long-collection, studio-menu-0 … studio-menu-3.
const QStringList& names();
// Puts the fixture into the studio for `screen`, before its window is built.
void prepare(LumoStudioViewModel& studio, const QString& screen);
// Sizes the window and opens the screen's menu once the window is built; true once the screen
// is ready for its picture.
bool ready(LumoStudioViewModel& studio, QQuickWindow& window, const QString& screen);

}  // namespace fit_screens
