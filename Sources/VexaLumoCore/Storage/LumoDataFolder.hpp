// The data folder as every family store reaches it: where it is, atomic saves, loads held to each
// file's size limit, and the files whose latest load failed, moved aside before a save replaces
// them. LumoPersistenceStore owns one; the family stores share it by reference.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaJSONDocument.hpp"

// A data file that exists but could not be loaded, so its load gave the fallback.
struct LumoDataFileProblem {
    std::string fileName;
    // "Cannot read <path>: <reason>" or "Cannot decode <path>: <reason>".
    std::string detail;
    // Where a later save moved it out of the way; absent while it is still in its place.
    std::optional<std::filesystem::path> movedTo;

    bool operator==(const LumoDataFileProblem&) const = default;
};

class LumoDataFolder {
public:
    // Far beyond any settings a person makes; a larger file is refused unread (moved aside at the
    // next save), and a save beyond it fails.
    static constexpr std::size_t maxSettingsBytes = 4 << 20;
    // The same for the lists, each far beyond real use: a knowledge base of 100,000 documents
    // lists them in about 33 MiB, and its 265,000 chunks take about 500 MiB.
    static constexpr std::size_t maxConversationsBytes = std::size_t{256} << 20;
    static constexpr std::size_t maxRAGCollectionsBytes = std::size_t{256} << 20;
    static constexpr std::size_t maxRAGChunksBytes = std::size_t{2} << 30;
    static constexpr std::size_t maxMCPServersBytes = std::size_t{64} << 20;
    static constexpr std::size_t maxArenaHistoryBytes = std::size_t{64} << 20;
    // The search-index cache holds less than the chunks file it is made from (about a fifth of
    // it), so a cache beyond that file's own limit is none this project wrote.
    static constexpr std::size_t maxRAGIndexBytes = maxRAGChunksBytes;

    struct Problem {
        std::string detail;
        bool undecodable = false;
        std::optional<std::filesystem::path> movedTo;
    };

    // $XDG_DATA_HOME/Trelvin/VexaLumo.
    static std::filesystem::path defaultBaseDirectory();

    // Nothing is created or read here.
    explicit LumoDataFolder(std::filesystem::path baseDirectory);

    const std::filesystem::path& baseDirectory() const { return baseDirectory_; }

    // The most a data file may hold, read or written.
    static std::size_t maxBytesOf(std::string_view fileName);
    // A file that large would not be read back.
    static void requireReadableSize(const std::filesystem::path& path, std::size_t size);
    // What a data file must look like before it is read whole: a JSON object for the settings and
    // a list for the others, none beyond its size limit.
    static vexa_files::VexaFileShape shapeOf(std::string_view fileName);

    static std::string encodeFile(const Json& json) { return vexa_json::dumpPretty(json) + "\n"; }
    template <class T>
    static Json encodeList(const std::vector<T>& records) {
        Json list = Json::array();
        for (const auto& record : records) list.push_back(record);
        return list;
    }

    // Absent when the file is missing, or could not be read or decoded (noted then).
    template <class T>
    std::optional<T> load(std::string_view fileName);
    // The problem of a file refused unread for its size or first bytes.
    Problem shapeProblem(std::string_view fileName,
                         const vexa_files::VexaFileShapeError& error) const;
    // The file's bytes for load(), read (std::string) or mapped (vexa_files::VexaMappedFile, for
    // the chunks file, which may be large), or absent when it is missing or unreadable (noted
    // then). A file whose first bytes cannot begin its JSON, or one beyond its size limit, is
    // refused without reading it whole.
    template <class Bytes = std::string>
    std::optional<Bytes> readForLoad(std::string_view fileName, bool& failed);
    // load()'s decoding of the bytes read, noting how it went.
    template <class T>
    std::optional<T> decodeLoaded(std::string_view fileName,
                                  std::optional<std::string_view> contents);
    void noteLoad(std::string_view fileName, std::optional<Problem> problem);

    // The files whose latest load failed although they exist, by file name.
    std::vector<LumoDataFileProblem> loadProblems() const;
    bool hasProblem(std::string_view fileName) const;
    // The detail of the first of the files whose latest load found it undecodable while it is
    // still in its place.
    std::optional<std::string> undecodableInPlace(
        std::initializer_list<std::string_view> fileNames) const;

    // Refuses when the file in place cannot be read; moves it aside when it failed to decode.
    void prepareReplacing(std::string_view fileName);
    void save(std::string_view fileName, const Json& json);
    void saveText(std::string_view fileName, const std::string& contents);

private:
    // Removes the temporary files that saves of the file killed mid-write left, when the file is
    // saved without the data-folder lock: its next load (a start) or save finds them.
    void sweepKilledSaves(std::string_view fileName) const;

    const std::filesystem::path baseDirectory_;
    mutable std::mutex problemsLock_;
    std::map<std::string, Problem, std::less<>> problems_;
};

namespace lumo_data_folder_detail {

// A list is decoded element by element, each element's tree freed before the next is made:
// the conversations' whole tree, several times the file's size, is never held, and nothing of
// it is left scattered between the records in the heap.
template <class T>
T decodeDocument(std::string_view text, std::string_view fileName) {
    if constexpr (vexa_json::IsVector<T>::value) {
        T list;
        if (vexa_json::forEachListElement(
                text, [&](std::size_t count) { list.reserve(count); },
                [&](Json element) {
                    list.push_back(
                        vexa_json::decodeValue<typename T::value_type>(element, fileName));
                })) {
            return list;
        }
        return vexa_json::decodeValue<T>(vexa_json::parse(text), fileName);
    } else {
        return vexa_json::decodeValue<T>(vexa_json::parseDocument(text), fileName);
    }
}

}  // namespace lumo_data_folder_detail

template <class T>
std::optional<T> LumoDataFolder::load(std::string_view fileName) {
    bool failed = false;
    const std::optional<std::string> contents = readForLoad(fileName, failed);
    if (failed) return std::nullopt;
    return decodeLoaded<T>(fileName, contents);
}

template <class T>
std::optional<T> LumoDataFolder::decodeLoaded(std::string_view fileName,
                                              std::optional<std::string_view> contents) {
    std::optional<T> value;
    if (contents) {
        const auto failed = [&](std::string_view reason) {
            noteLoad(fileName, Problem{fmt::format("Cannot decode {}: {}",
                                                   (baseDirectory_ / fileName).native(), reason),
                                       true});
        };
        try {
            value = lumo_data_folder_detail::decodeDocument<T>(*contents, fileName);
        } catch (const Json::parse_error&) {
            failed("not valid JSON");
            return std::nullopt;
        } catch (const std::exception&) {
            failed("a record in it could not be decoded");
            return std::nullopt;
        }
    }
    noteLoad(fileName, std::nullopt);
    return value;
}
