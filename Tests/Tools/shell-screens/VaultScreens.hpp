// The retrieval vault's screens for shell-screens: fixture collections, documents, chunks and
// playground hits put into the studio, and the tab's state for each screen (a run in progress, a
// drop refused during it, filters that match nothing, the chunk inspector open).
#pragma once

#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include "VexaLumoApp/ViewModels/LumoStudioViewModel.hpp"

namespace vault_screens {

// vault, vault-narrow, vault-empty, vault-indexing, vault-drop-refused, vault-no-match,
// vault-inspector, vault-inspector-no-match.
const QStringList& names();
// Fills the studio for `screen` and shows the vault tab.
void prepare(LumoStudioViewModel& studio, const QString& screen, VexaLanguage language);
// What the window needs once it is built; true once the screen is ready for its picture.
bool ready(QQuickWindow& window, const QString& screen);

}  // namespace vault_screens
