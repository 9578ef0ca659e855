#include "VexaKit/UI/VexaQtJSON.hpp"

#include <QByteArray>
#include <QJsonDocument>
#include <QVariantList>

namespace vexa_qt {

QVariant variantFromJSON(const Json& json) {
    // Wrapped in an array so that texts and numbers parse as well as objects do.
    const std::string text = vexa_json::dumpCompact(Json::array({json}));
    const QJsonDocument parsed = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    const QVariantList wrapped = parsed.toVariant().toList();
    return wrapped.isEmpty() ? QVariant() : wrapped.front();
}

}  // namespace vexa_qt
