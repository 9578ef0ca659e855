#include "VexaKit/Utilities/VexaCryptoLibrary.hpp"

#include <optional>

#include "VexaKit/Localization/VexaPlainError.hpp"
#include "VexaKit/System/VexaDynamicLibrary.hpp"

namespace {

// What the first load left behind: the library, or the reason it could not be loaded.
struct SharedLoad {
    std::optional<VexaCryptoLibrary> library;
    std::optional<VexaPlainError> failure;
};

const SharedLoad& sharedLoad() {
    static const SharedLoad load = [] {
        SharedLoad result;
        try {
            result.library.emplace(VexaCryptoLibrary::kFileName);
        } catch (const VexaPlainError& error) {
            result.failure = error;
        }
        return result;
    }();
    return load;
}

}  // namespace

VexaCryptoLibrary::VexaCryptoLibrary(const std::string& fileName) {
    try {
        VexaDynamicLibrary library(fileName);
        library.resolve(sha256, "EVP_sha256");
        library.resolve(MD_CTX_new, "EVP_MD_CTX_new");
        library.resolve(MD_CTX_free, "EVP_MD_CTX_free");
        library.resolve(DigestInit_ex, "EVP_DigestInit_ex");
        library.resolve(DigestUpdate, "EVP_DigestUpdate");
        library.resolve(DigestFinal_ex, "EVP_DigestFinal_ex");
        library.resolve(EncodeBlock, "EVP_EncodeBlock");
        library.resolve(RAND_bytes, "RAND_bytes");
        library.resolve(SHA256, "SHA256");
        library.resolve(SHA256_Init, "SHA256_Init");
        library.resolve(SHA256_Update, "SHA256_Update");
        library.resolve(SHA256_Final, "SHA256_Final");
        library.keepLoaded();
    } catch (const VexaDynamicLibraryError& error) {
        throw VexaPlainError(fileName + " could not be loaded: " + error.what());
    }
}

const VexaCryptoLibrary& VexaCryptoLibrary::shared() {
    const SharedLoad& load = sharedLoad();
    if (!load.library) throw *load.failure;
    return *load.library;
}

const VexaCryptoLibrary* VexaCryptoLibrary::sharedIfLoadable() {
    const SharedLoad& load = sharedLoad();
    return load.library ? &*load.library : nullptr;
}
