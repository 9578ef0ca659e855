// System-wide keyboard shortcuts: the app registers Control-Option-M for the Quick Ask panel and
// its action runs on the main queue whichever window has the focus. Keys are grabbed on the X
// display through a connection and thread of the manager's own; without X, registration fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"

// One key combination, in the Carbon convention the stored settings use: a virtual key code
// (46 is M) and a modifier mask (command 256, shift 512, option 2048, control 4096).
struct VexaHotkeyDescriptor {
    std::uint32_t keyCode = 0;
    std::uint32_t carbonModifiers = 0;

    static constexpr std::uint32_t commandKey = 256;
    static constexpr std::uint32_t shiftKey = 512;
    static constexpr std::uint32_t optionKey = 2048;
    static constexpr std::uint32_t controlKey = 4096;
    static constexpr std::uint32_t cmdShiftFlag = commandKey | shiftKey;    // 768
    static constexpr std::uint32_t cmdOptionFlag = commandKey | optionKey;  // 2304

    bool operator==(const VexaHotkeyDescriptor&) const = default;
};

// {"keyCode": 46, "carbonModifiers": 6144}; both keys are required.
void to_json(Json& json, const VexaHotkeyDescriptor& descriptor);
void from_json(const Json& json, VexaHotkeyDescriptor& descriptor);

template <>
struct std::hash<VexaHotkeyDescriptor> {
    std::size_t operator()(const VexaHotkeyDescriptor& descriptor) const noexcept {
        return std::hash<std::uint64_t>{}(std::uint64_t{descriptor.keyCode} << 32 |
                                          descriptor.carbonModifiers);
    }
};

class VexaGlobalHotkeyManager {
public:
    using Action = std::function<void()>;

    // Connects to the display only at the first registration.
    VexaGlobalHotkeyManager();
    // Releases every key and closes the connection; actions already queued then find nothing.
    ~VexaGlobalHotkeyManager();
    VexaGlobalHotkeyManager(const VexaGlobalHotkeyManager&) = delete;
    VexaGlobalHotkeyManager& operator=(const VexaGlobalHotkeyManager&) = delete;

    // Grabs the combination (also while Caps Lock or Num Lock is on) and returns its id, or
    // nothing when it cannot be had: no X display, a key or modifier with no X equivalent, a
    // combination this manager or another client already holds. Each call uses up one id, even
    // a failed one; ids start at 1 and are never reused.
    std::optional<std::uint32_t> registerHotkey(const VexaHotkeyDescriptor& descriptor,
                                                Action action);

    // Releases one key; an id that is not registered changes nothing.
    void unregister(std::uint32_t id);
    // Releases every key; the id sequence goes on.
    void unregisterAll();

    // The id the next registration gets.
    std::uint32_t nextID() const;
    // The ids registered now, ascending.
    std::vector<std::uint32_t> registeredIDs() const;

private:
    struct State;
    class Connection;

    // Shared with queued actions, which look their action up when they run.
    const std::shared_ptr<State> state_;
};
