#include "LumoVaultFolderWatch.hpp"

#include <QDir>
#include <utility>

#include "VexaLumoCore/Services/LumoDataFiles.hpp"

LumoVaultFileStamps LumoVaultFileStamps::of(const std::filesystem::path& folder) {
    using lumo_rag_index_cache::stampOf;
    return {.collections = stampOf(folder / lumo_data_files::kRAGCollections),
            .chunks = stampOf(folder / lumo_data_files::kRAGChunks),
            .cache = stampOf(folder / lumo_rag_index_cache::kFileName)};
}

LumoVaultFileStamps LumoVaultFileStamps::read(const LumoVaultFileStamps& before,
                                              const LumoVaultFileStamps& after) {
    LumoVaultFileStamps held = before;
    if (before.collections == after.collections && before.chunks == after.chunks) {
        held.cache = after.cache;
    }
    return held;
}

LumoVaultFolderWatch::LumoVaultFolderWatch(const std::filesystem::path& folder,
                                           std::function<void()> settled)
    : folder_(QString::fromStdString(folder.native())),
      parent_(QString::fromStdString(folder.parent_path().native())) {
    settling_.setSingleShot(true);
    settling_.setInterval(kSettleTime);
    QObject::connect(&settling_, &QTimer::timeout, &watcher_, std::move(settled));
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, &settling_, [this] {
        watchWhatIsThere();
        // Each change of the burst puts the check off again.
        settling_.start();
    });
    watchWhatIsThere();
}

void LumoVaultFolderWatch::watchWhatIsThere() {
    const QStringList watched = watcher_.directories();
    for (const QString& path : {folder_, parent_}) {
        // A folder the watch cannot take (no inotify watches left) goes unwatched: the client's
        // notice of its saves still tells, and a restore is read at the next start.
        if (!watched.contains(path) && QDir(path).exists()) watcher_.addPath(path);
    }
}
