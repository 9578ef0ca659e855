/*
 * Checks a linked path and words the dialog and the refusals about it. check() yields either a
 * resolved target or a refusal; refusalText() turns the latter into a sentence, with the path
 * shortened by shownPath(), and promptTexts() words the question for a target.
 */
#include "LumoIndexLinkRules.hpp"

#include <fmt/format.h>

#include <system_error>

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace lumo_index_link {

namespace {

// A shortened path has 79 + 1 + 79 = 159 characters, so it stays within the limit that triggers
// the cut.
constexpr std::size_t kShownCharacters = 160;
constexpr std::size_t kShownEndCharacters = 79;

}  // namespace

std::variant<Target, Refusal> check(const std::filesystem::path& path) {
    if (!path.is_absolute()) return Refusal::notFullPath;
    // The system would read a path only up to a NUL byte: a different path than the one shown.
    if (path.native().find('\0') != std::string::npos) return Refusal::notFolderOrFile;
    // The error_code overloads report failures such as a denied lookup as a value instead of
    // throwing, so they end in a refusal.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error) return Refusal::notFolderOrFile;
    // status() follows symbolic links, so a link to a folder counts as a folder.
    const bool isFolder = std::filesystem::is_directory(status);
    if (!isFolder && !std::filesystem::is_regular_file(status)) return Refusal::notFolderOrFile;
    // Resolving the path makes the prompt show, and the indexing receive, the real location
    // instead of a link's name. It can still fail if the path vanished since the status call.
    std::filesystem::path resolved = std::filesystem::canonical(path, error);
    if (error) return Refusal::notFolderOrFile;
    return Target{std::move(resolved), isFolder};
}

std::string shownPath(std::string_view path) {
    // File names on Linux are plain bytes and need not be UTF-8, so the text is repaired before
    // characters are counted and cut.
    const std::string text = vexa_unicode::repairedUTF8(path);
    // A path of 160 characters is returned whole; one of 200 loses the 42 in its middle. Counting
    // graphemes keeps the cut from splitting an accented letter or an emoji.
    if (vexa_unicode::graphemeCount(text) <= kShownCharacters) return text;
    return std::string(vexa_unicode::graphemePrefix(text, kShownEndCharacters)) + "…" +
           std::string(vexa_unicode::graphemeSuffix(text, kShownEndCharacters));
}

std::string refusalText(Refusal refusal, std::string_view linkedPath, VexaLanguage language) {
    const std::string shown = shownPath(linkedPath);
    switch (refusal) {
        case Refusal::notFullPath:
            return vexaText(
                fmt::format("Not indexed: the link names '{}', which is not a full path.", shown),
                fmt::format("İndekslenmedi: bağlantıdaki '{}' tam bir yol değil.", shown),
                language);
        case Refusal::notFolderOrFile:
            break;
    }
    return vexaText(
        fmt::format("Not indexed: '{}' from the link is not an existing folder or file.", shown),
        fmt::format("İndekslenmedi: bağlantıdaki '{}' var olan bir klasör veya dosya değil.",
                    shown),
        language);
}

// The kind of target changes only the title; the message and both buttons read the same for a
// folder and a file.
PromptTexts promptTexts(bool isFolder, VexaLanguage language) {
    const auto text = [&](std::string_view en, std::string_view tr) {
        return vexaText(en, tr, language);
    };
    return PromptTexts{
        .title = isFolder ? text("Index this folder?", "Bu klasör indekslensin mi?")
                          : text("Index this file?", "Bu dosya indekslensin mi?"),
        .message = text("A link asks VexaLumo to index it. What it holds becomes searchable in the "
                        "offline RAG vault and may be offered to your chats. Index it only if you "
                        "expected this.",
                        "Bir bağlantı VexaLumo'dan bunu indekslemesini istiyor. İçindekiler "
                        "çevrimdışı RAG kasasında aranabilir olur ve sohbetlerinize sunulabilir. "
                        "Yalnızca bunu bekliyorsanız indeksleyin."),
        .index = text("Index", "İndeksle"),
        .cancel = text("Cancel", "İptal"),
    };
}

}  // namespace lumo_index_link
