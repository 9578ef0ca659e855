// Tells the vault when another program may have replaced its retrieval files in the data folder:
// a restore from a backup or a sync tool renaming a good copy into place, or the command-line
// client's save. The vault compares the files' stamps with those it last read or saved them
// with, so that its own saves and the other data files' changes read nothing anew.
#pragma once

#include <QFileSystemWatcher>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "VexaLumoCore/KnowledgeBase/LumoRAGFileStamp.hpp"

// What tells one version of the retrieval files from another without reading them: the
// collections, the chunks and the chunks' search-index cache, each absent while it is missing.
struct LumoVaultFileStamps {
    std::optional<lumo_rag_index_cache::FileStamp> collections;
    std::optional<lumo_rag_index_cache::FileStamp> chunks;
    std::optional<lumo_rag_index_cache::FileStamp> cache;

    // The files in `folder` as they are now; on any thread.
    static LumoVaultFileStamps of(const std::filesystem::path& folder);
    // What a read of the files holds that began when they were `before` and ended when they
    // were `after`: the files as they were before it, so that a change made meanwhile is read
    // again; but the cache as it was after it, when nothing it is made from changed, as the read
    // may have made it again itself.
    static LumoVaultFileStamps read(const LumoVaultFileStamps& before,
                                    const LumoVaultFileStamps& after);

    bool operator==(const LumoVaultFileStamps&) const = default;
};

// Watches the data folder's entries, which a file replaced by a rename changes, the retrieval
// files themselves, which a copy written over one in place (as `cp` does) changes, and the
// folder's parent, which a folder restored whole changes. A burst of changes, as one save that
// renames several files makes, or a large file written, is told once it has settled, on the GUI
// thread.
class LumoVaultFolderWatch {
public:
    // How long the folder stays unchanged before a burst counts as over.
    static constexpr std::chrono::milliseconds kSettleTime{250};

    LumoVaultFolderWatch(const std::filesystem::path& folder, std::function<void()> settled);

    // Watches the folder, its parent and the files where they exist: one removed or renamed
    // away leaves the watch, and one made or renamed into its place joins it. Each change asks
    // again; so does the vault once its save may have made the folder.
    void watchWhatIsThere();

private:
    const QString folder_;
    const QString parent_;
    QStringList files_;
    QFileSystemWatcher watcher_;
    QTimer settling_;
};
