// How the kit's suite views act on the machine: a headless command runs through the shared
// command bus on a thread of its own and its result comes back on the main thread, dropped when
// the view that asked is gone by then; a queued command uses the machine's real checks, the bus's
// command files, launches and the session bus's notifications.
#pragma once

#include <QObject>
#include <functional>

#include "VexaKit/System/VexaSuiteApp.hpp"
#include "VexaKit/System/VexaSuiteCLIBridge.hpp"
#include "VexaKit/System/VexaSuiteCommandKind.hpp"
#include "VexaKit/UI/VexaSuiteQuickActionsRules.hpp"

namespace vexa_suite_commands {

// Runs `kind` from `from` to `to` without a launch, with the bus's 45-second time-out, and hands
// the result to `onResult` on the main thread if `owner` still exists. The command itself is not
// the view's: it runs to its end even when the view goes; only the program's exit stops it.
void execute(QObject* owner, VexaSuiteCommandKind kind, VexaSuiteApp from, VexaSuiteApp to,
             std::function<void(const VexaSuiteCommandResult&)> onResult);

// Blocks until every command started so far has finished (for tests).
void waitForCommands();

// The real checks and actions behind a queued command.
vexa_suite_quick_actions::QueueEffects machineEffects();

}  // namespace vexa_suite_commands
