#include "VexaLumoCore/Storage/LumoDataFolderLock.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

#include "VexaKit/Localization/VexaLanguageCatalog.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaLumoCore/Storage/LumoDataFiles.hpp"

namespace {

std::string describeLockFileError(const std::filesystem::path& path, const std::string& reason,
                                  VexaLanguage language) {
    const std::string file = path.native();
    return vexaText(
        fillPlaceholders("Cannot open the lock file {0}: {1}. It holds no data: remove what is "
                         "at {0} (or let your user read and write it), and VexaLumo makes it "
                         "anew.",
                         {file, reason}),
        fillPlaceholders("Kilit dosyası {0} açılamıyor: {1}. Bu dosya veri tutmaz: {0} yolundakini "
                         "silin (ya da kullanıcınızın okuyup yazmasına izin verin), VexaLumo onu "
                         "yeniden oluşturur.",
                         {file, reason}),
        language);
}

std::string describeNotWritable(const std::filesystem::path& folder, const std::string& reason,
                                VexaLanguage language) {
    const std::string path = folder.native();
    return vexaText(
        fillPlaceholders("The data folder {0} cannot be written: {1}. Nothing can be indexed or "
                         "saved there until its file system can be written again.",
                         {path, reason}),
        fillPlaceholders("Veri klasörü {0} yazılamıyor: {1}. Dosya sistemi yeniden yazılabilir "
                         "olana dek oraya hiçbir şey indekslenemez ya da kaydedilemez.",
                         {path, reason}),
        language);
}

constexpr std::chrono::milliseconds kRetryInterval{20};

// A kill mid-save leaves a temporary file as large as the file it was to replace, until a
// holder of the lock clears it away.
void removeDeadWritersFiles(const std::filesystem::path& dataFolder) {
    using lumo_data_files::kWrittenUnderLock, lumo_data_files::kWrittenWithoutLock;
    // Swept in one listing of the folder, not one per name.
    std::array<vexa_files::VexaTemporaryFileSweep,
               kWrittenUnderLock.size() + kWrittenWithoutLock.size()>
        files;
    std::size_t next = 0;
    // No other holder is writing these now, so every temporary file of theirs is a dead one's.
    for (const std::string_view name : kWrittenUnderLock) {
        files[next++] = {dataFolder / name, std::chrono::seconds(0)};
    }
    for (const std::string_view name : kWrittenWithoutLock) {
        files[next++] = {dataFolder / name, LumoDataFolderLock::kUnlockedTemporaryFileAge};
    }
    vexa_files::removeStaleTemporaryFiles(files);
}

}  // namespace

LumoDataFolderLock::LumoDataFolderLock(const std::filesystem::path& dataFolder,
                                       std::chrono::milliseconds timeout) {
    vexa_files::createFolders(dataFolder);
    const auto path = dataFolder / kFileName;
    // Without blocking: a FIFO or device in its place answers at once, and is refused below.
    VexaFileDescriptor fd(::open(
        path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600));
    if (!fd.isValid()) {
        const int error = errno;
        const std::string reason = std::strerror(error);
        // Nothing in the folder is to blame: telling the user to remove the lock file would
        // send them after a file that is fine.
        if (error == EROFS) throw LumoDataFolderNotWritableError(dataFolder, reason);
        // Only what took the file's place can be removed; a folder that refuses a new file
        // tells its own story.
        struct stat attributes {};
        if (::lstat(path.c_str(), &attributes) == 0)
            throw LumoDataFolderLockFileError(path, reason);
        throw VexaFileError(fmt::format("Cannot open the lock file {}: {}", path.string(), reason));
    }
    if (struct stat attributes{};
        ::fstat(fd.get(), &attributes) != 0 || !S_ISREG(attributes.st_mode)) {
        throw LumoDataFolderLockFileError(path, "not a regular file");
    }
    // Polled rather than blocking, so a holder that never lets go ends in an error, not a hang.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            throw VexaFileError(
                fmt::format("Cannot lock {}: {}", path.string(), std::strerror(errno)));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            throw VexaFileError(fmt::format(
                "Another VexaLumo process kept the data folder locked for more than {:g} seconds "
                "({})",
                static_cast<double>(timeout.count()) / 1000, path.string()));
        }
        std::this_thread::sleep_for(kRetryInterval);
    }
    fd_ = std::move(fd);
    removeDeadWritersFiles(dataFolder);
}

LumoDataFolderLockFileError::LumoDataFolderLockFileError(std::filesystem::path path,
                                                         std::string reason)
    : VexaFileError(describeLockFileError(path, reason, VexaLanguage::en)),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

std::string LumoDataFolderLockFileError::localizedDescription(VexaLanguage language) const {
    return describeLockFileError(path_, reason_, language);
}

LumoDataFolderNotWritableError::LumoDataFolderNotWritableError(std::filesystem::path folder,
                                                               std::string reason)
    : VexaFileError(describeNotWritable(folder, reason, VexaLanguage::en)),
      folder_(std::move(folder)),
      reason_(std::move(reason)) {}

std::string LumoDataFolderNotWritableError::localizedDescription(VexaLanguage language) const {
    return describeNotWritable(folder_, reason_, language);
}

LumoDataFolderLock::~LumoDataFolderLock() {
    // Closing the descriptor releases the lock too; unlocking first makes the moment explicit.
    if (fd_.isValid()) ::flock(fd_.get(), LOCK_UN);
}
