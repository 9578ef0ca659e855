// The suite's side channel for what each app is doing right now: live status files and activity
// tiles in a shared folder, announced by a system-wide notice and believed only while fresh and
// sent by a live process; the focus-dock hover signal; and the machine's memory summary. The app
// shell publishes its tile here; the memory-fit engine and the built-in tools read it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/System/VexaDistributedNotifications.hpp"
#include "VexaKit/System/VexaLiveActivityTile.hpp"
#include "VexaKit/System/VexaSuiteApp.hpp"
#include "VexaKit/System/VexaSuiteFocusTaskLiveRecords.hpp"
#include "VexaKit/System/VexaSuiteLiveFreshness.hpp"
#include "VexaKit/System/VexaSuiteMediaLiveRecords.hpp"
#include "VexaKit/System/VexaSuiteMemoryLiveRecords.hpp"
#include "VexaKit/System/VexaSuiteMonitorLiveRecords.hpp"
#include "VexaKit/System/VexaVirtualMemorySummary.hpp"

// Never reports an error: failed writes, reads and deletions are silent and read as nothing.
// Holds no lock and never changes after it is made, so any thread may use it.
class VexaSuiteTelemetryBus {
public:
    static constexpr std::string_view telemetryUpdatedNotification =
        "com.trelvin.suite.telemetryUpdated";
    static constexpr std::string_view focusDockHoverNotification =
        "com.trelvin.suite.focusDockHover";
    // How old the memory app's status may be for the memory summary to use it.
    static constexpr double kMemoryAppMaxAgeSeconds = 18;

    // The process's bus over the default folder, made on first use and never released.
    static VexaSuiteTelemetryBus& shared();

    // Over baseDirectory, by default $XDG_DATA_HOME/Trelvin/SuiteTelemetry; `memorySources` is
    // where the memory summary reads the kernel's figures. Creates nothing on disk.
    explicit VexaSuiteTelemetryBus(
        std::optional<std::filesystem::path> baseDirectory = std::nullopt,
        VexaMemorySources memorySources = {});

    const std::filesystem::path& baseDirectory() const { return baseDirectory_; }

    // Each writes its app's "<app id>-live.json" atomically (0600 in a 0700 folder); a record
    // holding a non-finite number is not written. The notifying ones post
    // telemetryUpdatedNotification when asked, even when nothing was written.
    void publishRAMStatus(const RodeDOZLiveStatus& status, bool notifyPeers) const;
    void publishPulseStatus(const ReriDevevLiveStatus& status) const;
    void publishKillStatus(const VexaKillLiveStatus& status) const;
    void publishMixerStatus(const VexaMixerLiveStatus& status, bool notifyPeers) const;
    void publishMusicStatus(const VexaMusicLiveStatus& status, bool notifyPeers) const;
    void publishFocusStatus(const VexaFocusLiveStatus& status, bool notifyPeers) const;
    void publishTaskStatus(const VexaTaskLiveStatus& status, bool notifyPeers) const;

    // The app's record when its file decodes, is stamped within maxAgeSeconds of now (either
    // side) and its sender is alive; else nothing.
    std::optional<RodeDOZLiveStatus> readRAMStatus(VexaLiveTime now, double maxAgeSeconds) const;
    std::optional<ReriDevevLiveStatus> readPulseStatus(VexaLiveTime now,
                                                       double maxAgeSeconds) const;
    std::optional<VexaKillLiveStatus> readKillStatus(VexaLiveTime now, double maxAgeSeconds) const;
    std::optional<VexaMixerLiveStatus> readMixerStatus(VexaLiveTime now,
                                                       double maxAgeSeconds) const;
    std::optional<VexaMusicLiveStatus> readMusicStatus(VexaLiveTime now,
                                                       double maxAgeSeconds) const;
    std::optional<VexaFocusLiveStatus> readFocusStatus(VexaLiveTime now,
                                                       double maxAgeSeconds) const;
    std::optional<VexaTaskLiveStatus> readTaskStatus(VexaLiveTime now, double maxAgeSeconds) const;

    // Deletes the live status file of one of the seven publishing apps; others are ignored.
    void clearStatus(VexaSuiteApp app) const;

    // "LiveTiles/<app id>.json" of the tile's app.
    void publishLiveTile(const VexaLiveActivityTile& tile, bool notifyPeers) const;
    void clearLiveTile(VexaSuiteApp app) const;
    // Every fresh tile of a live sender in LiveTiles (visible "*.json" files, any letter case),
    // higher priority first, then the newer; otherwise in listing order.
    std::vector<VexaLiveActivityTile> readLiveTiles(VexaLiveTime now, double maxAgeSeconds) const;

    // `handler` runs on the main queue after each telemetryUpdatedNotification from any process.
    // Throws VexaDistributedNotificationError when there is no session bus.
    static VexaDistributedNotificationCenter::ObserverToken observeTelemetryUpdates(
        std::function<void()> handler);

    // Posts focusDockHoverNotification naming the target, "none" for no target.
    static void postFocusDockHoverTarget(const std::optional<std::string>& target);
    // `handler` gets "mini" or "studio", else nothing, on the main queue. Throws
    // VexaDistributedNotificationError when there is no session bus.
    static VexaDistributedNotificationCenter::ObserverToken observeFocusDockHover(
        std::function<void(const std::optional<std::string>&)> handler);

    // "mini" or "studio": the first candidate (mini first) that, like the dragged frame, is more
    // than 1 point on each side and either holds the dragged frame's centre or overlaps at least
    // 22 % of its area. Rectangles count by their absolute size.
    static std::optional<std::string> detectDockDropTarget(
        const VexaPlatformRect& draggedFrame, const std::optional<VexaPlatformRect>& miniTarget,
        const std::optional<VexaPlatformRect>& studioTarget);

    // Greater than 0 and the null signal reaches it (or is refused for want of permission).
    static bool isPIDAlive(std::int32_t pid);

    // The kernel's figures, overlaid with the memory app's when its status is fresh (18 s) and
    // its sender alive; otherwise the memory app's mounted sparse disks are counted directly.
    VexaVirtualMemorySummary readVirtualMemorySummary(VexaLiveTime now) const;

private:
    template <class Record>
    void publish(std::string_view fileName, const Record& record, bool notifyPeers) const;
    template <class Record>
    std::optional<Record> read(std::string_view fileName, VexaLiveTime now,
                               double maxAgeSeconds) const;

    const std::filesystem::path baseDirectory_;
    const VexaMemorySources memorySources_;
};
