// libcrypto's digest, encoding and random functions, resolved from the shared library at run time
// on first use: loading it binds thousands of symbols, which every command paid for at start,
// while only hashing and the sign-in need it. A run that hashes files loads it on the thread
// that sets up the digest, beside the walk. Content hashes, file checksums and the sign-in's
// PKCE values call libcrypto only through it.
#pragma once

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstddef>
#include <string>

class VexaCryptoLibrary {
public:
    // The library's name as the dynamic loader looks it up.
    static constexpr const char* kFileName = "libcrypto.so.3";

    // Opens the library and resolves every function below. Throws VexaPlainError
    // "<fileName> could not be loaded: <reason>" when the file or one of the functions is
    // missing. A loaded library stays loaded for the process's life.
    explicit VexaCryptoLibrary(const std::string& fileName);

    // The process's libcrypto, loaded by the first call from any thread. Throws the loader's
    // VexaPlainError on every call when it could not be loaded; the load is not retried.
    static const VexaCryptoLibrary& shared();
    // The same library, or null when it could not be loaded.
    static const VexaCryptoLibrary* sharedIfLoadable();

    decltype(&::EVP_sha256) sha256 = nullptr;
    decltype(&::EVP_MD_CTX_new) MD_CTX_new = nullptr;
    decltype(&::EVP_MD_CTX_free) MD_CTX_free = nullptr;
    decltype(&::EVP_DigestInit_ex) DigestInit_ex = nullptr;
    decltype(&::EVP_DigestUpdate) DigestUpdate = nullptr;
    decltype(&::EVP_DigestFinal_ex) DigestFinal_ex = nullptr;
    decltype(&::EVP_EncodeBlock) EncodeBlock = nullptr;
    decltype(&::RAND_bytes) RAND_bytes = nullptr;
    decltype(&::SHA256) SHA256 = nullptr;
    // The digest's own functions, which need none of the library's providers set up. Spelled out
    // rather than taken from the declarations, which carry a deprecation mark.
    int (*SHA256_Init)(SHA256_CTX*) = nullptr;
    int (*SHA256_Update)(SHA256_CTX*, const void*, std::size_t) = nullptr;
    int (*SHA256_Final)(unsigned char*, SHA256_CTX*) = nullptr;
};
