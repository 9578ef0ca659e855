/*
 * Keeps the quick-action chips that QML draws in line with the current app, the two live records,
 * the language and the compact flag. A setter that sees a real change stores it, announces it and
 * calls refresh(), which works out the chips anew and converts them to QML items. trigger() goes
 * from a tapped row back to its chip, then either queues the command or runs it headless, and
 * reports the outcome through feedback().
 */
#include "VexaKit/UI/VexaSuiteQuickActionsModel.hpp"

#include <algorithm>

#include "VexaKit/Design/VexaGlassTokensObject.hpp"
#include "VexaKit/UI/VexaQtJSON.hpp"
#include "VexaKit/UI/VexaQtText.hpp"
#include "VexaKit/UI/VexaSuiteCommandRunner.hpp"
#include "VexaKit/UI/VexaSuiteViewFormat.hpp"
#include "VexaKit/Utilities/VexaRawValue.hpp"

namespace {

VexaSuiteQuickActionChipItem itemOf(const VexaSuiteQuickActionChip& chip) {
    using vexa_suite_format::faded;
    // An emphasized chip draws white on a stronger fill.
    const VexaColor foreground = chip.emphasized ? VexaColor::white(1) : chip.tint;
    // Filled by position: the last three values are all QColor, so swapping two of them would
    // still compile.
    return {chip.row,
            vexa_qt::text(chip.title),
            vexa_qt::text(chip.symbol),
            vexa_qt::text(chip.helpText),
            chip.emphasized,
            toQColor(foreground),
            toQColor(faded(chip.tint, chip.emphasized ? 0.3 : 0.14)),
            toQColor(faded(chip.tint, chip.emphasized ? 0.65 : 0.32))};
}

}  // namespace

VexaSuiteQuickActionsModel::VexaSuiteQuickActionsModel(QObject* parent) : QObject(parent) {
    // Gives the model its chips for the default inputs, before any setter has been called.
    refresh();
}

QString VexaSuiteQuickActionsModel::currentApp() const { return vexa_qt::text(toRaw(currentApp_)); }

void VexaSuiteQuickActionsModel::setCurrentApp(const QString& raw) {
    // An unknown app name leaves the current app as it was, unlike an unknown language code, which
    // becomes English.
    const auto app = fromRaw<VexaSuiteApp>(raw.toStdString());
    if (!app || *app == currentApp_) return;
    currentApp_ = *app;
    emit inputsChanged();
    refresh();
}

void VexaSuiteQuickActionsModel::setVmSummary(const VexaVirtualMemorySummaryItem& summary) {
    if (summary == vmSummary_) return;
    vmSummary_ = summary;
    // Sent before refresh(), so a handler of this signal still finds the previous chip items;
    // chipsChanged follows if they differ.
    emit inputsChanged();
    refresh();
}

void VexaSuiteQuickActionsModel::setKillStatus(const VexaKillLiveStatusItem& status) {
    if (status == killStatus_) return;
    killStatus_ = status;
    emit inputsChanged();
    refresh();
}

QString VexaSuiteQuickActionsModel::language() const { return vexa_qt::text(language_.rawValue()); }

void VexaSuiteQuickActionsModel::setLanguage(const QString& raw) {
    const VexaLanguage language = vexaLanguageNamed(raw);
    // Compared after parsing, so an unknown code set while English is shown changes nothing.
    if (language == language_) return;
    language_ = language;
    emit inputsChanged();
    refresh();
}

void VexaSuiteQuickActionsModel::setCompact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    emit inputsChanged();
    refresh();
}

QString VexaSuiteQuickActionsModel::label() const {
    return vexa_qt::text(vexa_suite_quick_actions::studioBarLabel(language_));
}

VexaSuiteQuickActionsInput VexaSuiteQuickActionsModel::input() const {
    VexaSuiteQuickActionsInput input{currentApp_, std::nullopt, std::nullopt, language_, compact_};
    // Without a record the count stays absent, which the rules can tell apart from a count of
    // zero.
    if (vmSummary_.record()) input.frozenAppCount = vmSummary_.record()->frozenAppCount;
    if (killStatus_.record()) input.problematicCount = killStatus_.record()->problematicCount;
    return input;
}

void VexaSuiteQuickActionsModel::refresh() {
    // The tool is looked for first; the installation only when there is none.
    chips_ = vexa_suite_quick_actions::chips(
        input(), [](VexaSuiteApp app) { return isCLIAvailable(app) || isInstalled(app); });
    QList<VexaSuiteQuickActionChipItem> items;
    for (const auto& chip : chips_) items.append(itemOf(chip));
    // chips_ has already been replaced here, so trigger() works with the latest chips even when
    // nothing visible changed and the view is not told.
    if (items == items_) return;
    items_ = std::move(items);
    emit chipsChanged();
}

void VexaSuiteQuickActionsModel::trigger(int row) {
    // Matched by the chip's own row number rather than its position in the list; a row that no
    // chip has any more does nothing.
    const auto found = std::find_if(chips_.begin(), chips_.end(),
                                    [row](const auto& chip) { return chip.row == row; });
    if (found == chips_.end()) return;
    // A copy, because refresh() can replace chips_ while a headless command is still running, and
    // its callback needs the chip that was tapped.
    const VexaSuiteQuickActionChip chip = *found;
    // The messages are worded in the language of the tap.
    const VexaLanguage language = language_;
    // The queued path finishes within this call, so its feedback is sent before trigger() returns.
    if (chip.path == VexaSuiteActionPath::queue) {
        const auto outcome = vexa_suite_quick_actions::deliverQueued(
            vexa_suite_quick_actions::makeEnvelope(chip.kind, currentApp_, chip.target),
            chip.activatesTarget, vexa_suite_commands::machineEffects());
        emit feedback(
            vexa_qt::text(vexa_suite_quick_actions::queueOutcomeMessage(chip, outcome, language)));
        return;
    }
    // Returns at once and the feedback comes later. Capturing this relies on execute() testing the
    // owner passed as its first argument before it calls back.
    vexa_suite_commands::execute(
        this, chip.kind, currentApp_, chip.target,
        [this, chip, language](const VexaSuiteCommandResult& result) {
            emit feedback(
                vexa_qt::text(vexa_suite_quick_actions::runOutcomeMessage(chip, result, language)));
        });
}
