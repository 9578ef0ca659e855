// Turns SIGTERM and SIGINT into a normal quit of the event loop, so the shutdown steps run and
// log as they do for Quit in the menu. One instance, made by main before the loop runs; the
// signal handler only writes a byte to a pipe that the main thread watches.
#pragma once

#include <QObject>
#include <memory>

#include "VexaKit/Utilities/VexaFileDescriptor.hpp"

class QSocketNotifier;

class LumoQuitSignals : public QObject {
    Q_OBJECT

public:
    // Also ignores SIGPIPE: a peer that went away is an error on the call, not a killed app.
    explicit LumoQuitSignals(QObject* parent = nullptr);
    ~LumoQuitSignals() override;

signals:
    // On the main thread, once per signal received.
    void quitRequested(int signalNumber);

private:
    VexaFileDescriptor readEnd_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
