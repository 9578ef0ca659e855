/*
 * Names a tone in the lowercase form that QML reads. "secondary" is returned after the switch, so
 * it also answers for a value outside the listed cases.
 */
#include "VexaLumoApp/Views/LumoArenaView/LumoArenaViewItems.hpp"

namespace lumo_arena_view {

QString toneName(Tone tone) {
    switch (tone) {
        case Tone::accent:
            return QStringLiteral("accent");
        case Tone::success:
            return QStringLiteral("success");
        case Tone::warning:
            return QStringLiteral("warning");
        case Tone::muted:
            return QStringLiteral("muted");
        case Tone::secondary:
            break;
    }
    return QStringLiteral("secondary");
}

}  // namespace lumo_arena_view
