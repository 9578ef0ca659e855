// The studio's questions and notices for shell-screens: a link's index question over the vault
// tab, the notice of data files that could not be read or saved over the chat, and toasts over
// the chat (a template applied, a long error, an answer cut off with its mark) and over the
// Arena, above the band where one types, and a run's report beside the notice of a handed-over
// path left out.
#pragma once

#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include "VexaLumoApp/ViewModels/LumoStudioViewModel.hpp"

namespace studio_notice_screens {

// studio-index-link, studio-data-notice, studio-toast-template, studio-toast-error,
// studio-toast-arena, studio-toast-cut-off, studio-toast-left-out.
const QStringList& names();
// Puts the question or the notices into the studio for `screen`.
void prepare(LumoStudioViewModel& studio, const QString& screen);
// True once the dialog, the notice or the toast is laid out for its picture. A toast that timed
// out meanwhile (a slow machine) is shown again.
bool ready(LumoStudioViewModel& studio, QQuickWindow& window, const QString& screen);

}  // namespace studio_notice_screens
