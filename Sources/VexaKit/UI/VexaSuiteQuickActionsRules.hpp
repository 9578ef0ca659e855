// The suite quick-actions strip's rules: which chips show for the sibling apps at hand, their
// titles, tints and tooltips, and what a tap reports. Run-and-wait chips go through the command
// bus; queue chips write the target's pending command and announce or open it, which the
// gauge card's Disk Lab button does as well.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VexaKit/Design/VexaColor.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/System/VexaSuiteApp.hpp"
#include "VexaKit/System/VexaSuiteCLIBridge.hpp"
#include "VexaKit/System/VexaSuiteCommandEnvelope.hpp"
#include "VexaKit/System/VexaSuiteCommandKind.hpp"

// How a chip's command travels: run and wait for the bus's answer, or queue it in the target's
// command file at once.
enum class VexaSuiteActionPath { runAndWait, queue };

struct VexaSuiteQuickActionChip {
    // The chip's row in the strip's table, 1 to 9.
    int row = 0;
    VexaSuiteApp target = VexaSuiteApp::rodeDOZ;
    VexaSuiteCommandKind kind = VexaSuiteCommandKind::ramSmartOffload;
    std::string title;
    std::string symbol;
    std::string helpText;
    VexaColor tint;
    bool emphasized = false;
    VexaSuiteActionPath path = VexaSuiteActionPath::runAndWait;
    // Only open-UI kinds bring the target to the front.
    bool activatesTarget = false;
    std::string successMessage;
    // Queue chips only.
    std::string notInstalledMessage;

    bool operator==(const VexaSuiteQuickActionChip&) const = default;
};

struct VexaSuiteQuickActionsInput {
    VexaSuiteApp currentApp = VexaSuiteApp::vexaLumo;
    // From the latest memory summary and the process manager's status; absent when none came.
    std::optional<std::int64_t> frozenAppCount;
    std::optional<std::int64_t> problematicCount;
    VexaLanguage language = VexaLanguage::en;
    bool compact = false;
};

namespace vexa_suite_quick_actions {

// The three target apps, in the strip's order.
inline constexpr VexaSuiteApp kTargets[] = {VexaSuiteApp::rodeDOZ, VexaSuiteApp::vexaKill,
                                            VexaSuiteApp::reriDevev};

// A target's chips are offered when it is not the app showing the strip and `hasToolOrInstall`
// (its command-line tool is found, else it is installed) holds; asked only for such targets.
std::vector<VexaSuiteQuickActionChip> chips(
    const VexaSuiteQuickActionsInput& input,
    const std::function<bool(VexaSuiteApp)>& hasToolOrInstall);

// "Suite Actions" / "Suite Hızlı İşlemler": the studio bar's label.
std::string studioBarLabel(VexaLanguage language);

// What a run-and-wait chip reports: the result's summary when it has one, else the chip's
// success message, or on failure the target's name + " CLI is unavailable".
std::string runOutcomeMessage(const VexaSuiteQuickActionChip& chip,
                              const VexaSuiteCommandResult& result, VexaLanguage language);

// The steps of a queued command, with the machine's checks and actions handed in.
struct QueueEffects {
    std::function<bool(VexaSuiteApp)> isRunning;
    std::function<bool(VexaSuiteApp)> isInstalled;
    // Writes the target's pending command; false when the folder or the file failed.
    std::function<bool(const VexaSuiteCommandEnvelope&)> enqueue;
    // Opens the installed app, or brings the running one forward; false when neither could be.
    std::function<bool(VexaSuiteApp)> launch;
    std::function<bool(VexaSuiteApp)> hasInstalledEntry;
    std::function<void(VexaSuiteApp)> postCommandNotification;
};

enum class QueueOutcome { sent, notInstalled, writeFailed, launchFailed };

// Neither running nor installed: nothing is written. Else the command is written; then a target
// that runs is told by its notification (and brought forward when `activate`), and one that does
// not is opened from its installed entry. A file written for an entry that turns out missing or
// fails to start stays in place.
QueueOutcome deliverQueued(const VexaSuiteCommandEnvelope& envelope, bool activate,
                           const QueueEffects& effects);

// What a queue chip reports for an outcome: its success or not-installed message; a failed write
// reports what the command bus reports for one, "Failed to send command to <app>.".
std::string queueOutcomeMessage(const VexaSuiteQuickActionChip& chip, QueueOutcome outcome,
                                VexaLanguage language);
// "Failed to send command to <app>." / "<app> uygulamasına komut gönderilemedi."
std::string sendFailedMessage(VexaSuiteApp target, VexaLanguage language);

// A fresh command from `from` to `to`: new id, now, no process id, name or payload.
VexaSuiteCommandEnvelope makeEnvelope(VexaSuiteCommandKind kind, VexaSuiteApp from,
                                      VexaSuiteApp to);

}  // namespace vexa_suite_quick_actions
