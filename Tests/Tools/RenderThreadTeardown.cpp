// render-thread-teardown [CYCLES]: makes, shows and deletes a window whose content never stops
// moving, CYCLES times, on Qt Quick's threaded software loop and one core, settling each
// window's render thread before the deletion as the app does. Deleting such a window mid-frame
// could hang for ever; a watchdog turns a deletion that takes a minute into exit code 1.
#include <sched.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "VexaKit/Design/VexaRenderThreadSettle.hpp"

namespace {

constexpr auto kDeletionDeadline = std::chrono::seconds(60);

// Ends the process when a deletion it watches outlasts the deadline.
class Watchdog {
public:
    Watchdog()
        : thread_([this] {
              std::unique_lock lock(mutex_);
              while (!done_) {
                  if (watching_ < 0) {
                      changed_.wait(lock);
                      continue;
                  }
                  const int cycle = watching_;
                  if (!changed_.wait_for(lock, kDeletionDeadline,
                                         [&] { return done_ || watching_ != cycle; })) {
                      std::fprintf(stderr, "render-thread-teardown: deleting window %d hung\n",
                                   cycle);
                      std::_Exit(1);
                  }
              }
          }) {}

    ~Watchdog() {
        set(-1, true);
        thread_.join();
    }

    void watch(int cycle) { set(cycle, false); }
    void idle() { set(-1, false); }

private:
    void set(int cycle, bool done) {
        {
            std::lock_guard lock(mutex_);
            watching_ = cycle;
            done_ = done;
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    int watching_ = -1;
    bool done_ = false;
    std::thread thread_;
};

// On one core the GUI thread, woken by the render thread, runs before the render thread looks
// at its messages again: the order in which an unsettled deletion hangs, there most of the time.
void keepToOneCore() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
        return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    keepToOneCore();  // before any thread starts, so that all of them inherit it
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QSG_RENDER_LOOP", "threaded");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 30;

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(import QtQuick
Rectangle {
    width: 200; height: 200; color: "#202040"
    Rectangle {
        anchors.centerIn: parent; width: 120; height: 12; color: "white"
        RotationAnimation on rotation { from: 0; to: 360; duration: 700; loops: Animation.Infinite }
    }
})",
                      QUrl());
    Watchdog watchdog;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        auto window = std::make_unique<QQuickWindow>();
        vexaWatchRenderThread(*window);
        std::unique_ptr<QObject> content(component.create());
        auto* item = qobject_cast<QQuickItem*>(content.get());
        if (item == nullptr) {
            std::fprintf(stderr, "render-thread-teardown: %s\n",
                         qPrintable(component.errorString()));
            return 2;
        }
        item->setParentItem(window->contentItem());
        window->resize(200, 200);
        int frames = 0;
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(),
                         [&frames] { ++frames; });
        window->show();
        if (!QTest::qWaitFor([&] { return frames >= 3; }, 30000)) {
            std::fprintf(stderr, "render-thread-teardown: window %d drew no frames\n", cycle);
            return 2;
        }
        // Into the frame: a render thread blocks for the rest of the frame's time after it
        // draws, which is when a deletion finds it awake.
        QTest::qWait(cycle % 17);
        watchdog.watch(cycle);
        vexaSettleRenderThread(*window);
        content.reset();
        window.reset();
        watchdog.idle();
    }
    std::printf("render-thread-teardown: %d windows deleted\n", cycles);
    return 0;
}
