// An advisory, exclusive lock on the data folder that the app and the command-line client hold
// around a load–merge–save of the knowledge-base files, so that neither overwrites what the
// other saved a moment earlier. Released when the object goes away or the process ends. Taking
// it clears away the temporary files that writers killed mid-save left in the folder.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"

// The lock file cannot be opened: something else took its place (a folder, a link, a file its
// user may not open), and every index save fails until it is gone. The text says what to remove.
class LumoDataFolderLockFileError : public VexaFileError {
public:
    LumoDataFolderLockFileError(std::filesystem::path path, std::string reason);

    std::string localizedDescription(VexaLanguage language) const override;

private:
    std::filesystem::path path_;
    std::string reason_;
};

// The data folder's file system refuses writes (mounted read-only): nothing is in the way to
// remove, and no index can be saved there until it can be written again.
class LumoDataFolderNotWritableError : public VexaFileError {
public:
    LumoDataFolderNotWritableError(std::filesystem::path folder, std::string reason);

    std::string localizedDescription(VexaLanguage language) const override;

private:
    std::filesystem::path folder_;
    std::string reason_;
};

class LumoDataFolderLock {
public:
    static constexpr std::string_view kFileName = "data-folder.lock";
    // Long enough for any other holder's save, short enough that a script is not left waiting.
    static constexpr std::chrono::milliseconds kDefaultTimeout{30'000};
    // Files saved without the lock may be written right now: only their temporary files older
    // than any save takes are a dead writer's.
    static constexpr std::chrono::minutes kUnlockedTemporaryFileAge{15};

    // Blocks until the lock is held, creating the folder (0700) and the lock file (0600) when
    // missing, then removes the temporary files dead writers left: all of the files written
    // under the lock, and old ones of the others. Throws LumoDataFolderLockFileError when what is
    // in the lock file's place cannot be opened (a symbolic link is refused),
    // LumoDataFolderNotWritableError when the folder's file system is read-only, VexaFileError
    // when the file cannot be made or another holder keeps the lock beyond `timeout`.
    explicit LumoDataFolderLock(const std::filesystem::path& dataFolder,
                                std::chrono::milliseconds timeout = kDefaultTimeout);
    ~LumoDataFolderLock();
    LumoDataFolderLock(const LumoDataFolderLock&) = delete;
    LumoDataFolderLock& operator=(const LumoDataFolderLock&) = delete;

private:
    VexaFileDescriptor fd_;
};
