// Rows of the laser, the last curse, the falling and tube strikes, the
// music note, the swirl burst and the paper talisman: each builds its
// effect at the request's position and hands nothing back.
#pragma once

#include "effect/table/effect_rows.h"

namespace effect_rows {

// The tube burst at the request's scale.
CEffect* TubeStrikeRow(const EffectRequest& r);
// The falling model: size s, model scale s / 7, turned by the yaw + pi.
CEffect* WixleStrikeRow(const EffectRequest& r);
// Five sounds, a shine flash and a 200-unit laser of 2 s along the yaw.
CEffect* LaserRow(const EffectRequest& r);
// The last curse at a tenth of the scale, with its two opening sounds.
CEffect* LastCurseRow(const EffectRequest& r);
// The tube burst with two red flashes and a white one on the floor.
CEffect* TubeStrikeFlashRow(const EffectRequest& r);
// One note on the near side of the position; the value's whole part picks
// the cell, a negative one a random cell 0 to 11.
CEffect* MusicNoteRow(const EffectRequest& r);
// The swirl burst with its sound.
CEffect* SwirlBurstRow(const EffectRequest& r);
// The paper talisman.
CEffect* ShikigamiRow(const EffectRequest& r);

}  // namespace effect_rows
