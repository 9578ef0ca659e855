// The hand-drawn emblem of every suite app, in three families that follow the identity order:
// productivity (cases 0 to 26), media (27 to 42) and system and network (43 to 74). Each drawing
// paints a short fixed sequence of shapes in the design box and leaves the painter as it found it.
#pragma once

#include <span>

#include "VexaKit/Design/Emblems/VexaAppIdentity.hpp"
#include "VexaKit/Design/Emblems/VexaEmblemCanvas.hpp"

// One family's drawings, by identity.
struct VexaEmblemDrawing {
    VexaAppIdentity identity;
    void (*draw)(VexaEmblemCanvas& canvas);
};

// Draws the identity's entry of the table and gives true; false when the table has none.
inline bool vexaDrawFromTable(std::span<const VexaEmblemDrawing> table, VexaAppIdentity identity,
                              VexaEmblemCanvas& canvas) {
    for (const VexaEmblemDrawing& entry : table) {
        if (entry.identity != identity) continue;
        entry.draw(canvas);
        return true;
    }
    return false;
}

namespace VexaEmblemArtworkProductivity {
// Draws one of its identities and gives true; gives false and draws nothing for any other.
bool draw(VexaAppIdentity identity, VexaEmblemCanvas& canvas);
}  // namespace VexaEmblemArtworkProductivity

namespace VexaEmblemArtworkMedia {
// The family of cases 27 to 42; the renderer's dispatch calls it only for those.
bool isMedia(VexaAppIdentity identity);
void draw(VexaAppIdentity identity, VexaEmblemCanvas& canvas);
}  // namespace VexaEmblemArtworkMedia

namespace VexaEmblemArtworkSystemNet {
// Draws one of its identities and gives true; gives false and draws nothing for any other.
bool draw(VexaAppIdentity identity, VexaEmblemCanvas& canvas);
}  // namespace VexaEmblemArtworkSystemNet
