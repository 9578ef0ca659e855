#include "VexaKit/Design/VexaRenderThreadSettle.hpp"

#include <QMetaObject>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <memory>

namespace {

// Lives as the window's child; the render thread writes the pointer, the GUI thread reads it.
class RenderThreadWatch : public QObject {
public:
    explicit RenderThreadWatch(QQuickWindow& window) : QObject(&window) {
        connect(
            &window, &QQuickWindow::beforeRendering, this,
            [this] { thread.store(QThread::currentThread(), std::memory_order_release); },
            Qt::DirectConnection);
    }

    std::atomic<QThread*> thread{nullptr};
};

// The render thread runs the Qt events posted to it once per turn of its loop, after the
// loop's own messages and just before it sleeps when there is nothing to draw. A call run
// there after the window was hidden means nothing can reach the thread again but asleep. A
// thread already asleep never runs it: the wait then ends on its deadline.
constexpr int kSleepDeadlineMs = 50;

// Without a meta-object of its own the watch is found by its C++ type.
RenderThreadWatch* watchOf(const QQuickWindow& window) {
    for (QObject* child : window.children())
        if (auto* watch = dynamic_cast<RenderThreadWatch*>(child)) return watch;
    return nullptr;
}

}  // namespace

void vexaWatchRenderThread(QQuickWindow& window) {
    if (watchOf(window) == nullptr) new RenderThreadWatch(window);
}

void vexaSettleRenderThread(QQuickWindow& window) {
    const RenderThreadWatch* watch = watchOf(window);
    QThread* thread = watch ? watch->thread.load(std::memory_order_acquire) : nullptr;
    const QSGRendererInterface* renderer = window.rendererInterface();
    if (thread == nullptr || thread == QThread::currentThread() || !thread->isRunning() ||
        renderer == nullptr || renderer->graphicsApi() != QSGRendererInterface::Software)
        return;
    if (!window.isVisible()) return;  // hidden before, so its thread went to sleep then
    window.hide();
    auto passed = std::make_shared<QSemaphore>();
    // The thread object lives on the thread it runs; a queued call to it runs there.
    QMetaObject::invokeMethod(
        thread, [passed] { passed->release(); }, Qt::QueuedConnection);
    passed->tryAcquire(1, kSleepDeadlineMs);
}
