/*
 * Owns one floating panel for its whole life and builds the view inside it anew at each show().
 * Hiding, whether through hide(), the view's own request or lost focus, acts on the panel alone,
 * and toggle() decides by the panel's visibility.
 */
#include "QuickAskPanelController.hpp"

#include <QQuickItem>

#include "LumoShellTexts.hpp"
#include "VexaKit/Design/VexaFloatingPanel.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioSettings.hpp"

QuickAskPanelController::QuickAskPanelController(const LumoStudioSettings& settings,
                                                 QQmlEngine& engine)
    : settings_(settings),
      panel_(std::make_unique<VexaFloatingPanel>()),
      content_(engine, QStringLiteral("LumoQuickAskPanelView")) {
    panel_->resize(kWidth, kHeight);
    panel_->setMinimumSize({kWidth, kHeight});
    panel_->setDismissOnFocusLoss(true);
}

// Drops the view while the panel it was built into still exists; the members go only after this
// body.
QuickAskPanelController::~QuickAskPanelController() { content_.drop(); }

void QuickAskPanelController::show() {
    const QString title = lumoShellText("Quick Ask", "Hızlı Sor", settings_.record().language);
    panel_->setTitle(title);
    QQuickItem* view = content_.build(
        *panel_,
        {{QStringLiteral("title"), title}, {QStringLiteral("accentColor"), lumoAccentColor()}});
    // Held through the panel: a view still running its dismissal after the controller went
    // finds nothing to hide.
    QObject::connect(view, SIGNAL(dismissRequested()), panel_.get(), SLOT(hidePanel()));
    panel_->showPanel(true);
}

void QuickAskPanelController::hide() { panel_->hidePanel(); }

void QuickAskPanelController::toggle() {
    // Asks the panel instead of keeping a flag, so after a dismissal by lost focus the next toggle
    // shows it again.
    if (isVisible())
        hide();
    else
        show();
}

bool QuickAskPanelController::isVisible() const { return panel_->isPanelVisible(); }
