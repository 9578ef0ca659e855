// Tells the studio window controller when other windows cover all of its window. On X11 the
// server reports it (VisibilityNotify) to a client that asks; Qt does not ask. It cannot be told
// under an X11 compositor, where each window draws into a picture of its own and so counts as
// uncovered, nor on Wayland, whose compositors tell no client what covers it.
#pragma once

#include <QAbstractNativeEventFilter>
#include <functional>
#include <memory>

class QWindow;

class LumoWindowCoverWatch : public QAbstractNativeEventFilter {
public:
    // Watches `window` (made native here) and calls `onChange` with whether it is wholly covered,
    // at each change the server reports. Nothing when the app does not run on X11.
    static std::unique_ptr<LumoWindowCoverWatch> start(QWindow& window,
                                                       std::function<void(bool)> onChange);
    ~LumoWindowCoverWatch() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    LumoWindowCoverWatch(unsigned long windowId, std::function<void(bool)> onChange);

    const unsigned long windowId_;
    const std::function<void(bool)> onChange_;
};
