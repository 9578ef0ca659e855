/*
 * Decides between Qt's own choice of renderer and the threaded software one, then applies it. The
 * choosing half only reads the variables and folder it is given; the applying half changes
 * process-wide settings and does nothing for qtDefault.
 */
#include "LumoRenderBackend.hpp"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGlobal>
#include <system_error>

namespace {

// Looks for an entry such as renderD128. A missing or unreadable folder sets the error and gives
// false, as an empty one does.
bool hasRenderNode(const std::filesystem::path& driFolder) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(driFolder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

}  // namespace

LumoRenderBackend lumoChooseRenderBackend(
    const std::function<std::optional<std::string>(std::string_view)>& variable,
    const std::filesystem::path& driFolder) {
    // A variable set to an empty text counts as unset. Tested first, so these win even over
    // LIBGL_ALWAYS_SOFTWARE=1.
    for (const std::string_view chosen : {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND", "QSG_RENDER_LOOP"})
        if (const auto value = variable(chosen); value && !value->empty())
            return LumoRenderBackend::qtDefault;
    if (variable("LIBGL_ALWAYS_SOFTWARE").value_or("") == "1")
        return LumoRenderBackend::softwareThreaded;
    return hasRenderNode(driFolder) ? LumoRenderBackend::qtDefault
                                    : LumoRenderBackend::softwareThreaded;
}

void lumoApplyRenderBackend(LumoRenderBackend backend) {
    if (backend != LumoRenderBackend::softwareThreaded) return;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // The software renderer's loop draws on the GUI thread unless told otherwise.
    qputenv("QSG_RENDER_LOOP", "threaded");
}
