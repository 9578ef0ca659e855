/*
 * Passes each suite app's latest state to the others through one small JSON file per app, and
 * folds the memory app's status into a summary of the machine's memory. Writing runs from a public
 * publish method through the private template to the file and, if asked, a notice; reading runs
 * from the file through the decoder to the freshness test, and a failure at any of these steps
 * gives nothing. Tiles share this path but are found by listing their folder, not by a known name.
 * The notice carries no record, so an observer has to read the files again. The files are the only
 * changing state, and a later publish replaces an earlier one.
 */
#include "VexaKit/System/VexaSuiteTelemetryBus.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace fs = std::filesystem;

namespace {

// Live records are small; a larger file is not one.
constexpr std::size_t kLargestRecordFile = 4 << 20;

// A separate subfolder keeps the listing in readLiveTiles away from the status files one level up,
// which end in ".json" too.
const fs::path kTilesFolder = "LiveTiles";

// Publishing, reading and clearing all take the name from here, so the three cannot drift apart.
std::string liveFileName(VexaSuiteApp app) { return appID(app) + "-live.json"; }

// Nothing when the file is missing, not a regular file, too large or unreadable; a FIFO put in
// the folder cannot hang a reader.
std::optional<std::string> readRecordFile(const fs::path& path) {
    return vexa_files::readSmallRegularFile(path, kLargestRecordFile);
}

template <class Record>
std::optional<Record> decodeRecord(const std::string& contents) {
    // Both the parser and from_json report bad input by throwing. Catching it here makes a torn
    // file or a missing key read as nothing, so one bad tile does not end the listing of the
    // others.
    try {
        return vexa_json::parse(contents).get<Record>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void writeRecordFile(const fs::path& path, const Json& record) {
    try {
        // Believed only while fresh and written again within seconds, a record need not wait
        // for the disk, which would hold up its publisher (the app's main thread) whenever other
        // writes keep the disk busy; one that a crash leaves torn reads as nothing.
        vexa_files::VexaAtomicFileWriter writer(path);
        // When the text cannot be encoded or appended, the throw skips commit, so the incomplete
        // record does not replace the file that readers see.
        writer.append(vexa_json::dumpCompact(record));
        writer.commit(vexa_files::VexaAtomicFileWriter::Durability::unsynced);
    } catch (const VexaFileError&) {
    } catch (const VexaEncodingError&) {
    }
}

void notifyPeers() {
    VexaDistributedNotificationCenter::defaultCenter().post(
        VexaSuiteTelemetryBus::telemetryUpdatedNotification);
}

// A rectangle held by its edges. Once it comes from standardised, its minimum edges are not above
// its maximum edges, which the comparisons in qualifies rely on.
struct Extent {
    double minX, minY, maxX, maxY;

    double width() const { return maxX - minX; }
    double height() const { return maxY - minY; }
};

// The standardised rectangle: a negative width or height counts by its absolute size.
Extent standardised(const VexaPlatformRect& rect) {
    // With x 100 and width -40, x2 is 60, so the extent runs from 60 to 100 and is 40 wide.
    const double x2 = rect.x + rect.width;
    const double y2 = rect.y + rect.height;
    return {std::min(rect.x, x2), std::min(rect.y, y2), std::max(rect.x, x2), std::max(rect.y, y2)};
}

// Either test is enough. A 400 by 300 frame centred on a 60 by 60 target overlaps it by only 3600
// / 120000 = 0.03 of its own area, yet qualifies by its centre.
bool qualifies(const Extent& dragged, const std::optional<VexaPlatformRect>& candidate) {
    if (!candidate) return false;
    const Extent target = standardised(*candidate);
    // Written as the negation of "all above 1" so that a NaN side is turned down too. It also
    // keeps the dragged area, the divisor further down, above 1.
    if (!(dragged.width() > 1 && dragged.height() > 1 && target.width() > 1 &&
          target.height() > 1)) {
        return false;
    }
    // Minimum edges inside, maximum edges outside.
    const double centreX = (dragged.minX + dragged.maxX) / 2;
    const double centreY = (dragged.minY + dragged.maxY) / 2;
    // For two targets that meet at x 100, a centre at exactly 100 lies in the one that starts
    // there and not in the one that ends there.
    if (centreX >= target.minX && centreX < target.maxX && centreY >= target.minY &&
        centreY < target.maxY) {
        return true;
    }
    const double overlapWidth =
        std::min(dragged.maxX, target.maxX) - std::max(dragged.minX, target.minX);
    const double overlapHeight =
        std::min(dragged.maxY, target.maxY) - std::max(dragged.minY, target.minY);
    // Each overlap is negative when there is a gap in that direction. Both must be checked before
    // multiplying, because two negative values would give a positive area for frames that are
    // apart both ways.
    if (!(overlapWidth > 0 && overlapHeight > 0)) return false;
    // The share is of the dragged frame, not of the target. A 100 by 100 frame overlapping by 50
    // by 44 gives 2200 / 10000 = 0.22 and just qualifies; 50 by 43 gives 0.215 and does not.
    const double share = overlapWidth * overlapHeight / (dragged.width() * dragged.height());
    return share >= 0.22;
}

}  // namespace

VexaSuiteTelemetryBus& VexaSuiteTelemetryBus::shared() {
    // The language runs this initialisation once, even when several threads make the first call
    // together.
    static VexaSuiteTelemetryBus bus;
    return bus;
}

// The data folder is looked up only when no directory is given, and the path is fixed from then
// on: a later change to the environment does not move an existing bus.
VexaSuiteTelemetryBus::VexaSuiteTelemetryBus(std::optional<fs::path> baseDirectory,
                                             VexaMemorySources memorySources)
    : baseDirectory_(baseDirectory ? *baseDirectory
                                   : vexa_paths::dataHome() / "Trelvin" / "SuiteTelemetry"),
      memorySources_(std::move(memorySources)) {}

// This template and read can be defined here, outside the header, because they are private and
// their callers are all in this file.
template <class Record>
void VexaSuiteTelemetryBus::publish(std::string_view fileName, const Record& record,
                                    bool notify) const {
    try {
        // The conversion to Json finishes before writeRecordFile is entered, so a record that
        // cannot be encoded never gets as far as opening a writer.
        writeRecordFile(baseDirectory_ / fileName, Json(record));
    } catch (const VexaEncodingError&) {
        // A non-finite number: the previous file stays.
    }
    // The parameter is called notify here because one named notifyPeers, as in the public methods,
    // would hide the function called on this line.
    if (notify) notifyPeers();
}

template <class Record>
std::optional<Record> VexaSuiteTelemetryBus::read(std::string_view fileName, VexaLiveTime now,
                                                  double maxAgeSeconds) const {
    const auto contents = readRecordFile(baseDirectory_ / fileName);
    if (!contents) return std::nullopt;
    auto record = decodeRecord<Record>(*contents);
    // Age and sender come from the record itself, not from the file's modification time. A file
    // left behind by an app that has quit is therefore ignored, but it is not deleted.
    if (!record || !record->isFresh(now, maxAgeSeconds)) return std::nullopt;
    return record;
}

void VexaSuiteTelemetryBus::publishRAMStatus(const RodeDOZLiveStatus& status,
                                             bool notifyPeers) const {
    publish(liveFileName(VexaSuiteApp::rodeDOZ), status, notifyPeers);
}

// This status and the process manager's are not announced, so a reader sees new figures only when
// it next reads.
void VexaSuiteTelemetryBus::publishPulseStatus(const ReriDevevLiveStatus& status) const {
    publish(liveFileName(VexaSuiteApp::reriDevev), status, false);
}

void VexaSuiteTelemetryBus::publishKillStatus(const VexaKillLiveStatus& status) const {
    publish(liveFileName(VexaSuiteApp::vexaKill), status, false);
}

void VexaSuiteTelemetryBus::publishMixerStatus(const VexaMixerLiveStatus& status,
                                               bool notifyPeers) const {
    publish(liveFileName(VexaSuiteApp::vexaMixer), status, notifyPeers);
}

void VexaSuiteTelemetryBus::publishMusicStatus(const VexaMusicLiveStatus& status,
                                               bool notifyPeers) const {
    publish(liveFileName(VexaSuiteApp::vexaMusic), status, notifyPeers);
}

void VexaSuiteTelemetryBus::publishFocusStatus(const VexaFocusLiveStatus& status,
                                               bool notifyPeers) const {
    publish(liveFileName(VexaSuiteApp::vexaFocus), status, notifyPeers);
}

void VexaSuiteTelemetryBus::publishTaskStatus(const VexaTaskLiveStatus& status,
                                              bool notifyPeers) const {
    publish(liveFileName(VexaSuiteApp::vexaTask), status, notifyPeers);
}

// Each reader pairs a record type with the app whose file holds it. The pair must match the
// publisher's above, as a file is decoded by the type asked for and not by anything it says about
// itself.
std::optional<RodeDOZLiveStatus> VexaSuiteTelemetryBus::readRAMStatus(VexaLiveTime now,
                                                                      double maxAgeSeconds) const {
    return read<RodeDOZLiveStatus>(liveFileName(VexaSuiteApp::rodeDOZ), now, maxAgeSeconds);
}

std::optional<ReriDevevLiveStatus> VexaSuiteTelemetryBus::readPulseStatus(
    VexaLiveTime now, double maxAgeSeconds) const {
    return read<ReriDevevLiveStatus>(liveFileName(VexaSuiteApp::reriDevev), now, maxAgeSeconds);
}

std::optional<VexaKillLiveStatus> VexaSuiteTelemetryBus::readKillStatus(
    VexaLiveTime now, double maxAgeSeconds) const {
    return read<VexaKillLiveStatus>(liveFileName(VexaSuiteApp::vexaKill), now, maxAgeSeconds);
}

std::optional<VexaMixerLiveStatus> VexaSuiteTelemetryBus::readMixerStatus(
    VexaLiveTime now, double maxAgeSeconds) const {
    return read<VexaMixerLiveStatus>(liveFileName(VexaSuiteApp::vexaMixer), now, maxAgeSeconds);
}

std::optional<VexaMusicLiveStatus> VexaSuiteTelemetryBus::readMusicStatus(
    VexaLiveTime now, double maxAgeSeconds) const {
    return read<VexaMusicLiveStatus>(liveFileName(VexaSuiteApp::vexaMusic), now, maxAgeSeconds);
}

std::optional<VexaFocusLiveStatus> VexaSuiteTelemetryBus::readFocusStatus(
    VexaLiveTime now, double maxAgeSeconds) const {
    return read<VexaFocusLiveStatus>(liveFileName(VexaSuiteApp::vexaFocus), now, maxAgeSeconds);
}

std::optional<VexaTaskLiveStatus> VexaSuiteTelemetryBus::readTaskStatus(
    VexaLiveTime now, double maxAgeSeconds) const {
    return read<VexaTaskLiveStatus>(liveFileName(VexaSuiteApp::vexaTask), now, maxAgeSeconds);
}

void VexaSuiteTelemetryBus::clearStatus(VexaSuiteApp app) const {
    // The publishing apps are listed by name, so an app that begins to publish a status must be
    // added here or its file will stay. The result of the deletion is ignored, which makes
    // clearing twice harmless.
    switch (app) {
        case VexaSuiteApp::vexaKill:
        case VexaSuiteApp::rodeDOZ:
        case VexaSuiteApp::reriDevev:
        case VexaSuiteApp::vexaFocus:
        case VexaSuiteApp::vexaTask:
        case VexaSuiteApp::vexaMusic:
        case VexaSuiteApp::vexaMixer:
            ::unlink((baseDirectory_ / liveFileName(app)).c_str());
            return;
        default:
            return;
    }
}

void VexaSuiteTelemetryBus::publishLiveTile(const VexaLiveActivityTile& tile,
                                            bool notifyPeers) const {
    publish((kTilesFolder / (appID(tile.app) + ".json")).string(), tile, notifyPeers);
}

// Posts no notice, so an observer finds the tile gone only at its next read.
void VexaSuiteTelemetryBus::clearLiveTile(VexaSuiteApp app) const {
    ::unlink((baseDirectory_ / kTilesFolder / (appID(app) + ".json")).c_str());
}

std::vector<VexaLiveActivityTile> VexaSuiteTelemetryBus::readLiveTiles(VexaLiveTime now,
                                                                       double maxAgeSeconds) const {
    std::vector<VexaLiveActivityTile> tiles;
    std::error_code error;
    // The error_code forms are used because the plain constructor and ++ would throw. A missing
    // folder gives an empty list, and an error partway ends the loop with the tiles found so far.
    for (fs::directory_iterator it(baseDirectory_ / kTilesFolder, error), end; !error && it != end;
         it.increment(error)) {
        const fs::path& path = it->path();
        if (path.filename().string().starts_with('.')) continue;
        if (vexa_unicode::lowercased(path.extension().string()) != ".json") continue;
        const auto contents = readRecordFile(path);
        if (!contents) continue;
        // The file's name is not compared with the app in the tile; the content alone says whose
        // tile it is.
        auto tile = decodeRecord<VexaLiveActivityTile>(*contents);
        if (tile && tile->isFresh(now, maxAgeSeconds)) tiles.push_back(std::move(*tile));
    }
    // Both comparisons are strict, so two equal tiles are not ordered before each other, as the
    // sort requires, and the stable sort keeps them as listed. With priorities 1, 5 and 5, the two
    // fives come first, the newer of them leading, however recent the 1 is.
    std::stable_sort(tiles.begin(), tiles.end(), [](const auto& left, const auto& right) {
        if (left.priority != right.priority) return left.priority > right.priority;
        return left.timestamp > right.timestamp;
    });
    return tiles;
}

VexaDistributedNotificationCenter::ObserverToken VexaSuiteTelemetryBus::observeTelemetryUpdates(
    std::function<void()> handler) {
    return VexaDistributedNotificationCenter::defaultCenter().addObserver(
        std::string(telemetryUpdatedNotification),
        [handler = std::move(handler)](const std::optional<std::string>&) { handler(); });
}

void VexaSuiteTelemetryBus::postFocusDockHoverTarget(const std::optional<std::string>& target) {
    VexaDistributedNotificationCenter::defaultCenter().post(focusDockHoverNotification,
                                                            target ? *target : "none");
}

VexaDistributedNotificationCenter::ObserverToken VexaSuiteTelemetryBus::observeFocusDockHover(
    std::function<void(const std::optional<std::string>&)> handler) {
    return VexaDistributedNotificationCenter::defaultCenter().addObserver(
        std::string(focusDockHoverNotification),
        [handler = std::move(handler)](const std::optional<std::string>& object) {
            // An empty optional equals neither string, so a notice without an object needs no test
            // of its own. It ends up in the else branch together with "none" and any unknown name.
            if (object == "mini" || object == "studio") {
                handler(object);
            } else {
                handler(std::nullopt);
            }
        });
}

std::optional<std::string> VexaSuiteTelemetryBus::detectDockDropTarget(
    const VexaPlatformRect& draggedFrame, const std::optional<VexaPlatformRect>& miniTarget,
    const std::optional<VexaPlatformRect>& studioTarget) {
    const Extent dragged = standardised(draggedFrame);
    // The candidates are not weighed against each other: a frame with a quarter of its area on
    // mini and its centre on studio still gives "mini".
    if (qualifies(dragged, miniTarget)) return "mini";
    if (qualifies(dragged, studioTarget)) return "studio";
    return std::nullopt;
}

bool VexaSuiteTelemetryBus::isPIDAlive(std::int32_t pid) {
    return vexa_suite_live::isProcessAlive(pid);
}

VexaVirtualMemorySummary VexaSuiteTelemetryBus::readVirtualMemorySummary(VexaLiveTime now) const {
    // The kernel is read in every case, since its figures are both the fallback without a live
    // status and the other side of the comparisons made with one.
    const auto kernel = vexa_memory_sources::readKernelMemoryAndSwap(memorySources_);
    VexaVirtualMemorySummary summary;
    summary.physicalTotalBytes = kernel.physicalTotal;
    summary.physicalUsedBytes = kernel.physicalUsed;
    summary.compressedBytes = kernel.compressed;
    summary.swapTotalBytes = kernel.swapTotal;
    summary.swapUsedBytes = kernel.swapUsed;
    summary.swapEncrypted = kernel.swapEncrypted;
    summary.pressureLevel = kernel.pressureLevel;

    const auto live = readRAMStatus(now, kMemoryAppMaxAgeSeconds);
    if (!live) {
        // Without a usable status only the sparse disks can be found from outside. The pool, RAM
        // disk and frozen app fields keep the values the summary began with.
        const auto sparse = vexa_memory_sources::detectMountedRodeDOZSparseDisks(memorySources_);
        summary.mountedSparseDiskCount = sparse.count;
        summary.sparseDiskVirtualBytes = sparse.totalCapacityBytes;
        summary.sparseDiskActualBytes = sparse.usedBytes;
        summary.sparseDiskNames = sparse.names;
        return summary;
    }
    // A figure below 1 counts as not reported, so a live total of 0 leaves the kernel's total
    // standing.
    if (live->physicalTotalBytes >= 1) summary.physicalTotalBytes = live->physicalTotalBytes;
    if (live->physicalUsedBytes >= 1) summary.physicalUsedBytes = live->physicalUsedBytes;
    if (live->compressedBytes >= 1) summary.compressedBytes = live->compressedBytes;
    // The larger figure wins, for total and used separately: 2 GiB from the app against 3 GiB from
    // the kernel gives 3 GiB.
    summary.swapTotalBytes = std::max(live->swapTotalBytes, kernel.swapTotal);
    summary.swapUsedBytes = std::max(live->swapUsedBytes, kernel.swapUsed);
    // From here on the app's values replace what was there without a test, even when they are 0,
    // false or empty.
    summary.swapFileCount = live->swapFileCount;
    summary.swapEncrypted = live->swapEncrypted;
    summary.pressureLevel = live->pressureLevel;
    // Set only on this path, so it rests on a fresh status from a live sender; sparse disks found
    // mounted do not set it.
    summary.isRodeDOZRunning = true;
    // Its additions, as it reported them.
    static_cast<RodeDOZMemoryExpansion&>(summary) = *live;
    // The assignment above copies the whole base that the status and the summary share, so a field
    // added to that base reaches the summary without a change here.
    return summary;
}
