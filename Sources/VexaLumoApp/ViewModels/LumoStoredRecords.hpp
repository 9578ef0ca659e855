// The studio's lists of records while their stored ones are still being read: what the user
// made meanwhile is joined with the stored records once they come, and neither is lost.
#pragma once

#include <iterator>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace lumo_stored_records {

// Where the records made meanwhile go: before the stored ones (a list kept newest first) or
// after them (a list kept in the order of adding).
enum class MadeGo { first, last };

// One list of both; a made record with the id of a stored one (which cannot have been shown
// yet) gives way to it.
template <class Record>
std::vector<Record> joined(std::vector<Record> stored, std::vector<Record> made, MadeGo where) {
    std::unordered_set<std::string> storedIDs;
    for (const Record& record : stored) storedIDs.insert(record.id);
    std::erase_if(made, [&](const Record& record) { return storedIDs.contains(record.id); });
    std::vector<Record>& front = where == MadeGo::first ? made : stored;
    std::vector<Record>& back = where == MadeGo::first ? stored : made;
    front.insert(front.end(), std::make_move_iterator(back.begin()),
                 std::make_move_iterator(back.end()));
    return std::move(front);
}

}  // namespace lumo_stored_records
