/*
 * Keeps callbacks with their names and tokens in one list behind a mutex. A post copies the
 * matching entries under that lock, releases it, then calls them in the order they were added.
 */
#include "VexaKit/Utilities/VexaNotificationCenter.hpp"

#include <algorithm>
#include <memory>

VexaNotificationCenter& VexaNotificationCenter::defaultCenter() {
    static VexaNotificationCenter center;
    return center;
}

VexaNotificationCenter::ObserverToken VexaNotificationCenter::addObserver(std::string name,
                                                                          Observer observer) {
    std::lock_guard guard(lock_);
    const ObserverToken token = nextToken_++;
    registrations_.push_back(
        {token, std::move(name), std::make_shared<const Observer>(std::move(observer))});
    return token;
}

void VexaNotificationCenter::removeObserver(ObserverToken token) {
    std::lock_guard guard(lock_);
    std::erase_if(registrations_,
                  [token](const Registration& entry) { return entry.token == token; });
}

void VexaNotificationCenter::post(std::string_view name, const std::any& object) {
    std::vector<std::shared_ptr<const Observer>> matching;
    {
        std::lock_guard guard(lock_);
        for (const auto& entry : registrations_) {
            if (entry.name == name) matching.push_back(entry.observer);
        }
    }
    // The copied shared pointers keep a callback alive when an earlier one removes it, so it still
    // runs in this post; one added meanwhile waits for the next.
    for (const auto& observer : matching) (*observer)(object);
}
