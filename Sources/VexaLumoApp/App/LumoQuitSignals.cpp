/*
 * Carries signal numbers into the Qt event loop over a socket pair: the handler writes one byte to
 * the end held in a global, and a notifier on the other end reads the bytes and emits them. The
 * constructor sets the global before it installs the handlers, and the destructor restores the
 * default actions before it clears the global and closes that end.
 */
#include "LumoQuitSignals.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace {

// Written by the handler; only async-signal-safe calls touch it.
volatile int gWriteEnd = -1;

void forwardSignal(int signalNumber) {
    // The write can change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a pending quit; dropping this byte loses nothing.
    [[maybe_unused]] const auto written = ::write(gWriteEnd, &byte, 1);
    errno = saved;
}

void install(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signalNumber, &action, nullptr);
}

}  // namespace

LumoQuitSignals::LumoQuitSignals(QObject* parent) : QObject(parent) {
    int ends[2];
    // Non-blocking at both ends: the handler must not hang on a full buffer, and the read loop
    // below must stop once it is drained.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::runtime_error("cannot make the signal pipe");
    readEnd_.reset(ends[0]);
    gWriteEnd = ends[1];
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_.get(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(readEnd_.get(), &byte, 1) == 1) emit quitRequested(byte);
    });
    install(SIGTERM, forwardSignal);
    install(SIGINT, forwardSignal);
    install(SIGPIPE, SIG_IGN);
}

LumoQuitSignals::~LumoQuitSignals() {
    install(SIGTERM, SIG_DFL);
    install(SIGINT, SIG_DFL);
    const int writeEnd = gWriteEnd;
    gWriteEnd = -1;
    if (writeEnd >= 0) ::close(writeEnd);
}
