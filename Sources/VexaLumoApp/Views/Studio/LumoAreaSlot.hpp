// How a view adapter takes one of the studio's areas from its QML (`tools: LumoStudio.tools`):
// it stops listening to the area it had and starts on the new one. Used by every adapter
// that shows more than one area, so each setter stays one line.
#pragma once

#include <QObject>
#include <QPointer>

namespace lumo_views {

// False when `area` is the one already held. `follow` connects the adapter to the new area.
template <typename Area, typename Follow>
bool replaceArea(QObject& adapter, QPointer<Area>& slot, Area* area, Follow&& follow) {
    if (area == slot) return false;
    if (slot) QObject::disconnect(slot, nullptr, &adapter, nullptr);
    slot = area;
    if (area != nullptr) follow(*area);
    return true;
}

}  // namespace lumo_views
