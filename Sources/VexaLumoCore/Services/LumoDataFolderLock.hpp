// An advisory, exclusive lock on the data folder that the app and the command-line client hold
// around a load–merge–save of the knowledge-base files, so that neither overwrites what the
// other saved a moment earlier. Released when the object goes away or the process ends.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

#include "VexaKit/Utilities/VexaFileDescriptor.hpp"

class LumoDataFolderLock {
public:
    static constexpr std::string_view kFileName = "data-folder.lock";
    // Long enough for any other holder's save, short enough that a script is not left waiting.
    static constexpr std::chrono::milliseconds kDefaultTimeout{30'000};

    // Blocks until the lock is held, creating the folder (0700) and the lock file (0600) when
    // missing. Throws VexaFileError when the lock file cannot be opened (a symbolic link is
    // refused) or another holder keeps the lock beyond `timeout`.
    explicit LumoDataFolderLock(const std::filesystem::path& dataFolder,
                                std::chrono::milliseconds timeout = kDefaultTimeout);
    ~LumoDataFolderLock();
    LumoDataFolderLock(const LumoDataFolderLock&) = delete;
    LumoDataFolderLock& operator=(const LumoDataFolderLock&) = delete;

private:
    VexaFileDescriptor fd_;
};
