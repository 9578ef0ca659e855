/*
 * Splits a snapshot's binaries into two name lists by the same isInstalled test, both in the
 * record's order; a snapshot without binaries gives two empty lists.
 */
#include "LumoWorkspaceItems.hpp"

QStringList LumoMemorySnapshotItem::installedBinaries() const {
    QStringList names;
    for (const LumoBinaryAvailability& binary : record_.binaries)
        if (binary.isInstalled()) names.append(QString::fromStdString(binary.name));
    return names;
}

QStringList LumoMemorySnapshotItem::missingBinaries() const {
    QStringList names;
    for (const LumoBinaryAvailability& binary : record_.binaries)
        if (!binary.isInstalled()) names.append(QString::fromStdString(binary.name));
    return names;
}
