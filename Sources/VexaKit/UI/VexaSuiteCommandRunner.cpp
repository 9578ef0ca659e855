/*
 * Runs suite commands on worker threads and brings their results back through the application's
 * event queue. execute() starts each command in one process-wide task group, which
 * waitForCommands() waits on, while machineEffects() bundles the machine's checks and actions as
 * callbacks for the queued path.
 */
#include "VexaKit/UI/VexaSuiteCommandRunner.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <utility>

#include "VexaKit/System/VexaDistributedNotifications.hpp"
#include "VexaKit/System/VexaSuiteCommandBus.hpp"
#include "VexaKit/Utilities/VexaTaskGroup.hpp"

namespace vexa_suite_commands {

namespace {

// Made after the shared bus, so it is ended (and its commands stopped and joined) before the bus.
VexaTaskGroup& commands() {
    VexaSuiteCommandBus::shared();
    static VexaTaskGroup group;
    return group;
}

}  // namespace

void execute(QObject* owner, VexaSuiteCommandKind kind, VexaSuiteApp from, VexaSuiteApp to,
             std::function<void(const VexaSuiteCommandResult&)> onResult) {
    const VexaSuiteCommandBus& bus = VexaSuiteCommandBus::shared();
    // Becomes null when the owner is destroyed. The worker only carries it along; it is tested in
    // the queued call below.
    QPointer<QObject> guard(owner);
    commands().start([&bus, kind, from, to, guard = std::move(guard),
                      onResult = std::move(onResult)](std::stop_token stop) mutable {
        VexaSuiteCommandResult result =
            bus.execute(kind, from, to, std::nullopt, std::nullopt, std::nullopt, false, false, {},
                        VexaSuiteCommandBus::kSendTimeoutSeconds, std::move(stop));
        QCoreApplication* application = QCoreApplication::instance();
        // With no application object left there is no event queue to post to, so the result is
        // dropped.
        if (application == nullptr) return;
        // The call is addressed to the application rather than the owner, which may be destroyed
        // while the command runs. Queued delivery moves the guard check and onResult to the
        // application's thread.
        QMetaObject::invokeMethod(
            application,
            [guard = std::move(guard), onResult = std::move(onResult), result = std::move(result)] {
                if (guard) onResult(result);
            },
            Qt::QueuedConnection);
    });
}

// Waits for the workers, not for their callbacks: results already posted still need the event loop
// to run before onResult is called.
void waitForCommands() { commands().wait(); }

vexa_suite_quick_actions::QueueEffects machineEffects() {
    return {
        .isRunning = [](VexaSuiteApp app) { return isRunning(app); },
        .isInstalled = [](VexaSuiteApp app) { return isInstalled(app); },
        .enqueue =
            [](const VexaSuiteCommandEnvelope& envelope) {
                return VexaSuiteCommandBus::shared().enqueue(envelope);
            },
        .launch = [](VexaSuiteApp app) { return launch(app); },
        .hasInstalledEntry = [](VexaSuiteApp app) { return installedURL(app).has_value(); },
        .postCommandNotification =
            [](VexaSuiteApp app) {
                VexaDistributedNotificationCenter::defaultCenter().post(
                    VexaSuiteCommandBus::notificationName(app));
            },
    };
}

}  // namespace vexa_suite_commands
