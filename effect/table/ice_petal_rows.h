// Rows of the ice spike clusters, the petal and leaf bursts, the smoke cloud
// and the gathering fire.
#pragma once

#include "effect/table/effect_rows.h"

namespace effect_rows {

// One cluster of size 0.6 with wind swirls.
CEffect* IceSpikeClusterRow(const EffectRequest& r);
// A cluster of 0.6 ringed by eight of 0.3 ten units out, with the ring's
// own sounds at once and after 0.8 s.
CEffect* IceSpikeRingRow(const EffectRequest& r);
CEffect* IceSpikeTowerRow(const EffectRequest& r);
CEffect* RedKnifeFlurryRow(const EffectRequest& r);
CEffect* SakuraBlowRow(const EffectRequest& r);
CEffect* SakuraKnifeFlurryRow(const EffectRequest& r);
// The maple hit of size 5, then "sb023".
CEffect* MapleHitRow(const EffectRequest& r);
// Four maple bursts 0.8 units and 0.1 s apart, then a smoke ball.
CEffect* MapleBurstStackRow(const EffectRequest& r);
CEffect* SmokeCloudRow(const EffectRequest& r);
CEffect* BlueMolotovStormRow(const EffectRequest& r);
CEffect* GatheringFireRow(const EffectRequest& r);
// Flashes, a pillar and a gathering fire of the scale, or of 6 when it is 0.
CEffect* GatheringFirePillarRow(const EffectRequest& r);
CEffect* MapleStormRow(const EffectRequest& r);

}  // namespace effect_rows
