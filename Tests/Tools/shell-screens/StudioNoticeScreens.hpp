// The studio's questions and notices for shell-screens: a link's index question over the vault
// tab, and the notice of data files that could not be read or saved over the chat.
#pragma once

#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include "VexaLumoApp/ViewModels/LumoStudioViewModel.hpp"

namespace studio_notice_screens {

// studio-index-link, studio-data-notice.
const QStringList& names();
// Puts the question or the notices into the studio for `screen`.
void prepare(LumoStudioViewModel& studio, const QString& screen);
// True once the dialog or the notice is laid out for its picture.
bool ready(QQuickWindow& window, const QString& screen);

}  // namespace studio_notice_screens
