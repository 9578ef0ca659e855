// The rules on paths, names and sizes a file to index must meet, checked for every entry a
// folder walk lists: inline, so as cheap as when they shared one source with the walk. Used by
// OfflineRAGEngine's indexing sources.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"

namespace offline_rag_indexing {

inline constexpr std::size_t kNulProbeBytes = 4'096;

inline bool isInsideRoot(std::string_view path, std::string_view root) {
    if (root.ends_with('/')) root.remove_suffix(1);
    return path == root ||
           (path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/');
}

// The extension of a file's name, as std::filesystem::path::extension() has it but without its
// dot, in lower case: none for a name of one or two dots or one whose only dot leads it. Taken
// from the name alone, so that a walk need not make a path for every name it lists.
inline std::string lowerCasedExtensionOfName(std::string_view name) {
    if (name.size() <= 2 && name.starts_with('.')) return {};
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    std::string extension(name.substr(dot + 1));
    const bool ascii = std::all_of(extension.begin(), extension.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) return vexa_unicode::lowercased(extension);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    });
    return extension;
}

inline std::string lowerCasedExtension(const std::filesystem::path& location) {
    return lowerCasedExtensionOfName(location.filename().native());
}

inline bool isAcceptedSize(std::int64_t size) {
    return size >= 1 && size <= OfflineRAGEngine::maxFileSizeBytes;
}

// Why a size that is not accepted is told of: an empty file has nothing to leave out.
inline std::optional<LumoRAGLeftOutReason> sizeRefusal(std::int64_t size) {
    if (size > OfflineRAGEngine::maxFileSizeBytes) return LumoRAGLeftOutReason::overSizeLimit;
    return std::nullopt;
}

inline bool hasNulByte(std::string_view head) {
    return head.substr(0, kNulProbeBytes).find('\0') != std::string_view::npos;
}

// The exemption from the NUL rule follows the file that will actually be read: a link named
// x.pdf that points at another kind of file is probed like any text file.
inline bool isPDFFile(const std::string& canonical) {
    return lowerCasedExtension(canonical) == "pdf";
}

}  // namespace offline_rag_indexing
