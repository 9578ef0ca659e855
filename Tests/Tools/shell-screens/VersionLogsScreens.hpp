// The version-and-logs screens for shell-screens: a fixture runtime log of every level written
// through the studio's logger, and the studio header's version badge opened into its sheet.
#pragma once

#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include "VexaLumoApp/ViewModels/LumoStudioViewModel.hpp"

namespace version_logs_screens {

// version-sheet.
const QStringList& names();
// Logs the fixture lines through the studio's logger (the settings' Version & Logs tab shows
// them too).
void prepare(LumoStudioViewModel& studio);
// Opens the badge's sheet once the header is there; true once the sheet shows its log.
bool ready(QQuickWindow& window);

}  // namespace version_logs_screens
