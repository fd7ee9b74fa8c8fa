/*
 * Passes a figure's smoke event on to one of two global spawners as a plain three-float position.
 */
#include "effect/fire/figure_smoke_puffs.h"

#include "effect/fire/fire_and_smoke.h"

void figure_smoke_puffs_t::SpawnSmokePuffsDefault(const gpu::Vector3& position, float size,
                                                  bool alternative) {
    const float at[3] = {position.x, position.y, position.z};
    // Unqualified, the puff spawner's name would find this method.
    if (alternative)
        ::SpawnSmokeColumn(at, size);
    else
        ::SpawnSmokePuffsDefault(at, size);
}

figure_smoke_puffs_t& figure_smoke_puffs() {
    static figure_smoke_puffs_t puffs;
    return puffs;
}
