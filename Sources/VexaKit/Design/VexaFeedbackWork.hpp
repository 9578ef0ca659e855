// Where the feedback views' slow work runs, and their way into the browser: the feedback
// button, the feedback sheet and the menu's Send Feedback item. The work lives as long as the
// application, so closing the view that asked neither blocks on it nor stops it; a view that is
// gone by the end drops the outcome.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "VexaKit/Cloud/VexaFeedbackService.hpp"
#include "VexaKit/UI/VexaAsyncTask.hpp"

class VexaFeedbackWork : public QObject {
public:
    // Made on first use as a child of the application object; main thread only.
    static VexaFeedbackWork& instance();

    VexaAsyncTask task{this};

private:
    using QObject::QObject;
};

struct VexaFeedbackFormRequest {
    std::string appName;
    VexaAppVersion version;
    VexaFeedbackKind kind = VexaFeedbackKind::feature;
    VexaLanguage language = VexaLanguage::en;
    // Absent: the service's resolved address.
    std::optional<std::string> baseURL;
};

// Opens the web feedback form and awaits the opener's verdict off the interface thread. When no
// browser opened it, that is logged in the app's log (category "feedback") and `onFailure` gets
// the text to show, with the address to copy, on the main thread, unless `receiver` is gone by
// then. Nothing happens when no address can be formed. Main thread only.
void vexaOpenFeedbackForm(VexaFeedbackFormRequest request, QObject* receiver,
                          std::function<void(const QString& message)> onFailure);
