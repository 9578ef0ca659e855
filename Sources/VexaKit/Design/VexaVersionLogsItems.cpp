/*
 * Converts a release row's detail lines for QML, keeping their order.
 */
#include "VexaKit/Design/VexaVersionLogsItems.hpp"

QStringList VexaReleaseRowItem::details() const {
    QStringList lines;
    for (const auto& line : row_.details) lines.append(QString::fromStdString(line));
    return lines;
}
