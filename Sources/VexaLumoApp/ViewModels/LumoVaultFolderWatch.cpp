#include "LumoVaultFolderWatch.hpp"

#include <QDir>
#include <QFileInfo>
#include <string_view>
#include <utility>

#include "VexaLumoCore/Storage/LumoDataFiles.hpp"

LumoVaultFileStamps LumoVaultFileStamps::of(const std::filesystem::path& folder) {
    using lumo_rag_index_cache::stampOf;
    return {.collections = stampOf(folder / lumo_data_files::kRAGCollections),
            .chunks = stampOf(folder / lumo_data_files::kRAGChunks),
            .cache = stampOf(folder / lumo_data_files::kRAGIndex)};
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
    for (const std::string_view name : {lumo_data_files::kRAGCollections,
                                        lumo_data_files::kRAGChunks, lumo_data_files::kRAGIndex}) {
        files_ << QString::fromStdString((folder / name).native());
    }
    settling_.setSingleShot(true);
    settling_.setInterval(kSettleTime);
    QObject::connect(&settling_, &QTimer::timeout, &watcher_, std::move(settled));
    // Each change of the burst puts the check off again. A file written in place keeps its
    // watch; a change of the folder's entries may have put another file in a watched one's place.
    QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, &settling_,
                     qOverload<>(&QTimer::start));
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, &settling_, [this] {
        watchWhatIsThere();
        settling_.start();
    });
    watchWhatIsThere();
}

void LumoVaultFolderWatch::watchWhatIsThere() {
    // A folder or a file the watch cannot take (no inotify watches left) goes unwatched: the
    // client's notice of its saves still tells, and a restore is read at the next start.
    const QStringList watched = watcher_.directories();
    for (const QString& path : {folder_, parent_}) {
        if (!watched.contains(path) && QDir(path).exists()) watcher_.addPath(path);
    }
    // A file's watch stays with the file it was taken on, which a rename replaces: taken again
    // on the one in its place now.
    if (const QStringList files = watcher_.files(); !files.isEmpty()) watcher_.removePaths(files);
    for (const QString& file : files_) {
        if (QFileInfo::exists(file)) watcher_.addPath(file);
    }
}
