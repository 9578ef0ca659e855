// SHA-256 of files as 64 lower-case hexadecimal digits: whole files read in bounded chunks, and
// a quick fingerprint of size, head and tail. The retrieval engine uses it to skip unchanged
// files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace VexaChecksum {

// Reads the file in pieces of at most `chunkSize` bytes. Throws VexaFileError when the file
// cannot be opened or read, std::invalid_argument when `chunkSize` is below 1.
std::string sha256(const std::filesystem::path& file, std::int64_t chunkSize = 1'048'576);

// SHA-256 over the size (8 bytes, little-endian), the first `sampleBytes` bytes and, when the
// file is larger, the last `sampleBytes` bytes. A change confined to the middle goes unseen.
// Throws VexaFileError on file errors, std::invalid_argument when `sampleBytes` is negative.
std::string partialFingerprint(const std::filesystem::path& file, std::int64_t sampleBytes);

}  // namespace VexaChecksum
