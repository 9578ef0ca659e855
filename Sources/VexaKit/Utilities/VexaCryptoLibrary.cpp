/*
 * Fills a table of function pointers from libcrypto at run time and hands out one shared instance
 * of it, either by reference or as a pointer that may be null.
 */
#include "VexaKit/Utilities/VexaCryptoLibrary.hpp"

#include "VexaKit/Localization/VexaPlainError.hpp"
#include "VexaKit/System/VexaDynamicLibrary.hpp"

VexaCryptoLibrary::VexaCryptoLibrary(const std::string& fileName) {
    VexaDynamicLibrary::openKeptLoaded<VexaPlainError>(
        fileName, [this](const VexaDynamicLibrary& library) {
            // The compiler cannot check that a symbol's name fits its member's signature, so keep
            // each pair matched. Inside the lambda, names such as RAND_bytes and SHA256 mean the
            // members, not the functions the OpenSSL headers declare.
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
        });
}

const VexaCryptoLibrary& VexaCryptoLibrary::shared() {
    return VexaSharedLibraryLoad<VexaCryptoLibrary, VexaPlainError>::get();
}

const VexaCryptoLibrary* VexaCryptoLibrary::sharedIfLoadable() {
    return VexaSharedLibraryLoad<VexaCryptoLibrary, VexaPlainError>::ifLoadable();
}
