// The Quick Ask capsule: a 640 by 430 floating panel of the kit that hosts LumoQuickAskPanelView,
// shown centred on the screen under the pointer with fresh content at every show, hidden on
// Escape and when it stops being the active window (its own popups live inside it). Driven by
// the app delegate's open-studio and toggle steps. Main thread only.
#pragma once

#include <QColor>
#include <memory>

#include "LumoHostedView.hpp"

class LumoStudioSettings;
class QQmlEngine;
class VexaFloatingPanel;

class QuickAskPanelController {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 430;

    // The settings give the title's language at each show.
    QuickAskPanelController(const LumoStudioSettings& settings, QQmlEngine& engine);
    ~QuickAskPanelController();
    QuickAskPanelController(const QuickAskPanelController&) = delete;
    QuickAskPanelController& operator=(const QuickAskPanelController&) = delete;

    void show();
    void hide();
    void toggle();
    bool isVisible() const;

    VexaFloatingPanel& panel() { return *panel_; }

private:
    const LumoStudioSettings& settings_;
    const std::unique_ptr<VexaFloatingPanel> panel_;
    LumoHostedView content_;
};
