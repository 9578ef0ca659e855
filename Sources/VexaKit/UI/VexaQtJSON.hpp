// Records as QML reads them: a record's JSON form as the matching QVariant (maps, lists, texts,
// numbers), and UTF-8 texts as QString.
#pragma once

#include <QString>
#include <QVariant>
#include <string_view>

#include "VexaKit/Utilities/VexaJSON.hpp"

namespace vexa_qt {

QVariant variantFromJSON(const Json& json);

inline QString text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace vexa_qt
