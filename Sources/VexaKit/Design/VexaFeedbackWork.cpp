/*
 * Opens the web feedback form through a shared task runner and reports a failure in the app's log
 * and to the caller. The first function given to the task does the opening and logs a refusal, the
 * second takes the result and decides whether the caller hears of it, and the third logs an
 * exception. The runner is a child of the application object.
 */
#include "VexaKit/Design/VexaFeedbackWork.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <exception>
#include <utility>

#include "VexaKit/Utilities/VexaAppLogger.hpp"

VexaFeedbackWork& VexaFeedbackWork::instance() {
    static QPointer<VexaFeedbackWork> work;
    // The QPointer turns null when the application object deletes its child, so a later call makes
    // a new runner instead of using a dangling pointer.
    if (!work) work = new VexaFeedbackWork(QCoreApplication::instance());
    return *work;
}

namespace {

VexaAppLogger& appLog(const std::string& appName) {
    return VexaAppLogger::shared(appName.empty() ? VexaFeedbackService::resolvedCurrentAppName()
                                                 : appName);
}

}  // namespace

void vexaOpenFeedbackForm(VexaFeedbackFormRequest request, QObject* receiver,
                          std::function<void(const QString& message)> onFailure) {
    const QPointer<QObject> self(receiver);
    VexaFeedbackWork::instance().task.start(
        [request](const VexaAsyncTask::Run&) {
            const auto opening = VexaFeedbackService::openInBrowser(
                request.appName, request.version, request.kind, request.language,
                request.baseURL ? std::optional<std::string_view>(*request.baseURL) : std::nullopt);
            if (!opening.url.empty() && !opening.opened) {
                appLog(request.appName)
                    .error("No browser could open the feedback form " + opening.url, "feedback");
            }
            return opening;
        },
        [self, language = request.language,
         onFailure = std::move(onFailure)](const VexaFeedbackService::BrowserOpening& opening) {
            // An empty address means none could be formed, which stays silent here as in the log
            // above.
            if (!self || opening.url.empty() || opening.opened || !onFailure) return;
            onFailure(QString::fromStdString(
                VexaFeedbackService::noBrowserMessage(opening.url, language)));
        },
        // Not expected to throw; should it, the log says so.
        [appName = request.appName](const std::exception_ptr& error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& failure) {
                appLog(appName).error(
                    std::string("Could not open the feedback form: ") + failure.what(), "feedback");
            }
        });
}
