// The figures' smoke events as the effect engine draws them: the normal
// style is the two default smoke puffs, the alternative style the smoke
// column. Registered at start-up.
#pragma once

#include "figure/figure_services.h"

class figure_smoke_puffs_t final : public vessik::puppet::smoke_puffs_i {
public:
    void SpawnSmokePuffsDefault(const gpu::Vector3& position, float size,
                                bool alternative) override;
};

// The one instance, for the start-up wiring.
figure_smoke_puffs_t& figure_smoke_puffs();
