// The tools and gateway tab's screens for shell-screens, at work: the gateway listening with
// recent requests, a tool result, configured servers with their tools and a preset's tooltip
// (mcp-working), and the same tab after failures: a busy port, a tool's error and servers whose
// tests failed (mcp-failed).
#pragma once

#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include "VexaLumoApp/ViewModels/LumoStudioViewModel.hpp"

namespace mcp_screens {

// mcp-working, mcp-failed.
const QStringList& names();
// Fills the studio for `screen`, shows the tab and sizes the window for its whole column.
void prepare(LumoStudioViewModel& studio, QQuickWindow& window, const QString& screen);
// True once the screen is ready for its picture; sets the tab's own fields on the way.
bool ready(LumoStudioViewModel& studio, QQuickWindow& window, const QString& screen);

}  // namespace mcp_screens
