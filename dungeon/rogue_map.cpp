// A floor map's lifetime and the outside cell.
#include "dungeon/rogue_map.h"

#include "graphics/device/d3d_application.h"

namespace vessik::stratum {

const cell_t& outside_cell() {
    static const cell_t kOutside{-1, kWall, -1, 0, 0};
    return kOutside;
}

}  // namespace vessik::stratum

namespace vessik::ROGUE {

CRogueMap::CRogueMap() = default;

CRogueMap::~CRogueMap() {
    UnregisterDeviceLostCallback(&CRogueMap::OnDeviceLost, this);
    ReleaseTextures();
}

}  // namespace vessik::ROGUE
