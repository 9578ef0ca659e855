/*
 * Settles which folder the family stores share: the caller's or the default.
 */
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"

LumoPersistenceStore::LumoPersistenceStore(std::optional<std::filesystem::path> baseDirectory)
    : folder_(baseDirectory ? std::move(*baseDirectory) : LumoDataFolder::defaultBaseDirectory()) {}
