/*
 * Learns a tray point from the debug lines Qt logs under its tray category. While an instance
 * lives, a category filter keeps those lines switched on and a message handler parses them,
 * storing the latest point until take() collects it. The previous filter and handler are still
 * called and are put back at the end.
 */
#include "LumoTrayActivationPoint.hpp"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <utility>

namespace {

constexpr char kTrayCategory[] = "qt.qpa.tray";

// The filter and handler are plain functions: their state is the process's.
struct Hooks {
    QtMessageHandler previousHandler = nullptr;
    QLoggingCategory::CategoryFilter previousFilter = nullptr;
    // The user's rules enabled the category's debug lines themselves: they still get them.
    std::atomic<bool> forwardTrayDebug = false;
    // Main thread only.
    std::optional<QPoint> point;
};

Hooks& hooks() {
    static Hooks installed;
    return installed;
}

void trayCategoryFilter(QLoggingCategory* category) {
    if (hooks().previousFilter) hooks().previousFilter(category);
    if (qstrcmp(category->categoryName(), kTrayCategory) != 0) return;
    // Read before the next line forces the category on, or every tray line would seem wanted by
    // the user.
    hooks().forwardTrayDebug = category->isDebugEnabled();
    category->setEnabled(QtDebugMsg, true);
}

bool onMainThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

void trayMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg && context.category != nullptr &&
        qstrcmp(context.category, kTrayCategory) == 0) {
        // Messages may arrive on any thread, but the point has no lock.
        if (onMainThread()) {
            if (auto point = LumoTrayActivationPoint::parseLoggedPoint(message))
                hooks().point = point;
        }
        if (!hooks().forwardTrayDebug) return;
    }
    if (hooks().previousHandler) hooks().previousHandler(type, context, message);
}

}  // namespace

// One instance at a time: a second would record trayMessageHandler as its own predecessor, and it
// would call itself without end. The handler goes in first so that it is there when the filter
// turns the lines on.
LumoTrayActivationPoint::LumoTrayActivationPoint() {
    hooks().previousHandler = qInstallMessageHandler(&trayMessageHandler);
    hooks().previousFilter = QLoggingCategory::installFilter(&trayCategoryFilter);
}

LumoTrayActivationPoint::~LumoTrayActivationPoint() {
    QLoggingCategory::installFilter(hooks().previousFilter);
    qInstallMessageHandler(hooks().previousHandler);
    hooks().point.reset();
}

// Empties the store, so a point is handed out once.
std::optional<QPoint> LumoTrayActivationPoint::take() { return std::exchange(hooks().point, {}); }

std::optional<QPoint> LumoTrayActivationPoint::parseLoggedPoint(const QString& message) {
    // Six digits at most, so toInt() cannot overflow: "-12 340" gives (-12, 340), while "12,340"
    // gives none.
    static const QRegularExpression pattern(QStringLiteral("^(-?\\d{1,6}) (-?\\d{1,6})$"));
    const QRegularExpressionMatch match = pattern.match(message.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    return QPoint(match.captured(1).toInt(), match.captured(2).toInt());
}
