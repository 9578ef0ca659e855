// In-process notifications by name ("com.trelvin.languageDidChange", ...). Delivery is
// synchronous on the posting thread; the UI layer bridges what it needs to Qt signals.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class VexaNotificationCenter {
public:
    using Observer = std::function<void(const std::any& object)>;
    using ObserverToken = std::uint64_t;

    // The process's default center, created on first use.
    static VexaNotificationCenter& defaultCenter();

    ObserverToken addObserver(std::string name, Observer observer);
    void removeObserver(ObserverToken token);
    // Calls every observer of `name` with `object`; observers run without the lock held, so
    // they may add or remove observers or post again.
    void post(std::string_view name, const std::any& object = {});

private:
    struct Registration {
        ObserverToken token;
        std::string name;
        std::shared_ptr<const Observer> observer;
    };

    std::mutex lock_;
    ObserverToken nextToken_ = 1;
    std::vector<Registration> registrations_;
};
