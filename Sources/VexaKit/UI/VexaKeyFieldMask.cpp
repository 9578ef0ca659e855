#include "VexaKit/UI/VexaKeyFieldMask.hpp"

#include <algorithm>

QString keyFieldMask(const QString& key) { return QString(key.size(), kKeyFieldMaskCharacter); }

QString applyKeyFieldEdit(const QString& key, const QString& shown, qsizetype cursor) {
    cursor = std::clamp<qsizetype>(cursor, 0, shown.size());
    const qsizetype keptEnd = std::min(shown.size() - cursor, key.size());
    // The unchanged start is the run of mask characters before the edit; capped by what the key
    // keeps at its end, so a mask character typed next to others counts as typed.
    const qsizetype startLimit = std::min(cursor, key.size() - keptEnd);
    qsizetype keptStart = 0;
    while (keptStart < startLimit && shown.at(keptStart) == kKeyFieldMaskCharacter) ++keptStart;
    const QString inserted = shown.mid(keptStart, shown.size() - keptEnd - keptStart);
    return key.left(keptStart) + inserted + key.right(keptEnd);
}
