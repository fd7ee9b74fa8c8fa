/*
 * Turns numbered effect requests into calls to the particle spawners. AddSpawnerRows stores each
 * row function in the table under one or more ids, and a function shared by several ids reads r.id
 * to pick its variation. A row passes on the request's position and scale, and reads value,
 * height, variant or angles where its look needs them; the meaning of value therefore changes from
 * row to row. Every row returns null, so the caller gets no handle to what was spawned.
 */
#include "effect/spawner_rows.h"

#include <bit>
#include <cmath>

#include "core/random_engine.h"
#include "effect/effect_resources.h"
#include "effect/hit_spawners.h"
#include "effect/lightning.h"
#include "effect/particle_spawners.h"
#include "effect/sound_effect.h"
#include "effect/spray_spawners.h"

namespace {

constexpr float kPi = 3.14159265f;

// Borrows the request's own storage, so the pointer is good only while the request lives.
const float* P(const EffectRequest& r) {
    return r.position.data();
}

// The value field holds the bit pattern of a float, so it is reinterpreted, not converted:
// 0x3f800000 reads as 1.0.
float V(const EffectRequest& r) {
    return std::bit_cast<float>(r.value);
}

// Truncates toward zero, so 2.9 gives 2 and -0.5 gives 0. The value must fit in 32 bits, since the
// cast is undefined beyond that.
std::int32_t Kind(float value) {
    return static_cast<std::int32_t>(value);
}

void Sound(const char* name, double delay = 0) {
    PlaySoundEffect(name, 100, delay);
}

float U() {
    return vessik::core::random_uniform_float(vessik::core::kUnitFloatRange);
}

// The angle R of the kind rows: v degrees, plus 360 when negative, and
// 360 - R when the yaw is negative; in radians.
float KindAngle(const EffectRequest& r) {
    // The wrap comes before the mirroring: -90 becomes 270, and a negative yaw then turns it into
    // 90, or pi / 2. Only one turn is added, so a value of -400 stays negative at -40.
    float degrees = V(r);
    if (degrees < 0) degrees += 360;
    if (r.angles[0] < 0) degrees = 360 - degrees;
    return degrees * kPi / 180;
}

// Both flashes share place, colours and duration and differ only in size, 1.5 and 2 times s.
void TwoShines(const float* at, std::uint32_t start, std::uint32_t end, float s) {
    SpawnShineFlash(at, start, 1.5f * s, end, 0.2, 0);
    SpawnShineFlash(at, start, 2 * s, end, 0.2, 0);
}

// A hit of the element rows: sparks, two shine flashes, rings and, for the
// strong hits, arcs.
void ElementHit(const EffectRequest& r, std::uint32_t sparks, float length, float distance,
                double life, std::uint32_t shineStart, std::uint32_t shineEnd, std::uint32_t arcs,
                std::uint32_t rings, std::int32_t ringCount) {
    const float s = r.scale;
    SpawnHitSparks(P(r), sparks, length, distance, life, 0);
    TwoShines(P(r), shineStart, shineEnd, s);
    // An arc colour of 0 means no arcs, which is how the light hits leave them out.
    if (arcs != 0) SpawnArcHitSparks(P(r), arcs, 1.2f * s, 12, 1, 0.8, 0);
    SpawnRingBurst(P(r), rings, s, ringCount, 1, 0);
}

CEffect* Row11(const EffectRequest& r) {
    SpawnBallGlitter(P(r), 0xc8c86432, r.scale * 1.5f);
    SpawnRingBurst(P(r), 0xf0c85032, r.scale, 1, 1.4f, 0);
    return nullptr;
}

CEffect* RowRedGlitterBurst(const EffectRequest& r) {
    SpawnRedGlitterBurst(P(r), r.scale);
    return nullptr;
}

CEffect* Row18(const EffectRequest& r) {
    SpawnRedSparkBurst(P(r), r.scale);
    SpawnRingBurst(P(r), 0xf0c85032, r.scale, 2, 1, 0);
    return nullptr;
}

// The fixed 7 keeps the ball large even at small scales: a scale of 1 gives 8.1 and a scale of 0
// still gives 7.
CEffect* Row36(const EffectRequest& r) {
    CThunderBall::Create(P(r), r.scale * 1.1f + 7, 0.7f, 1, 0.5);
    Sound("ef153");
    Sound("ef098");
    return nullptr;
}

CEffect* Row139(const EffectRequest& r) {
    // In this row value is the drift along x; the other two axes stay still.
    const float drift[3] = {V(r), 0, 0};
    SpawnSmokePuffs(P(r), 0xa0f0f0f0, r.scale, drift, 0);
    return nullptr;
}

CEffect* Row154(const EffectRequest& r) {
    // A copy is needed because value here is the number of slashes, while SpawnKindSlashFlash
    // receives its own value, fixed at 90, and a height of 3.
    EffectRequest copy = r;
    copy.value = std::bit_cast<std::uint32_t>(90.0f);
    copy.height = 3;
    SpawnKindSlashFlash(copy, 0);
    Sound("sb024");
    // Read from r, since the copy's value has been replaced. The first slash is already out, so a
    // count of 3 adds k = 1 and 2, delayed 0.05 and 0.1, and a count of 1 or less adds none.
    const std::int32_t extra = Kind(V(r));
    for (std::int32_t k = 1; k < extra; ++k) {
        const float across = U() - 0.5f;
        const float up = 2 * U() - 1;
        // Offsets are taken from the request's position and not from the previous slash, so the
        // slashes scatter around the hit without drifting away. They spread twice as far
        // vertically as sideways.
        copy.position = {r.position[0] + across * r.scale, r.position[1] + up * r.scale,
                         r.position[2]};
        SpawnKindSlashFlash(copy, 0.05 * k);
        Sound("sb024", 0.05 * k);
    }
    return nullptr;
}

CEffect* Row160(const EffectRequest& r) {
    SpawnOrangeGlitterBurst(P(r), r.scale);
    return nullptr;
}
CEffect* Row162(const EffectRequest& r) {
    SpawnRedHitFlash(P(r), r.scale);
    return nullptr;
}
CEffect* Row163(const EffectRequest& r) {
    SpawnRedSparkBurst(P(r), r.scale);
    return nullptr;
}
// Uses the same sparks and single ring as a light ElementHit, without the two shine flashes.
CEffect* Row164(const EffectRequest& r) {
    SpawnHitSparks(P(r), 0xc8c86432, 0.15f, r.scale * 1.4f, 0.6, 0);
    SpawnRingBurst(P(r), 0xf0c85032, r.scale, 1, 1, 0);
    return nullptr;
}
// The strong partner of Row164: it adds arcs and a second ring, and its sparks last 1 instead of
// 0.6 but get a shorter distance, scale instead of 1.4 times scale.
CEffect* Row165(const EffectRequest& r) {
    SpawnHitSparks(P(r), 0xc8c86432, 0.1f, r.scale, 1, 0);
    SpawnRingBurst(P(r), 0xf0c85032, r.scale, 2, 1, 0);
    SpawnArcHitSparks(P(r), 0xf0c85032, r.scale * 1.2f, 12, 1, 0.8, 0);
    return nullptr;
}
CEffect* Row166(const EffectRequest& r) {
    SpawnFireHitFlash(P(r), r.scale, V(r));
    return nullptr;
}
CEffect* Row167(const EffectRequest& r) {
    SpawnFireHitBurst(P(r), r.scale, V(r), 0);
    return nullptr;
}
CEffect* Row168(const EffectRequest& r) {
    // The angle goes through unconverted, so value must already be in radians here, unlike in
    // Row292, where KindAngle converts it from degrees.
    SpawnImpactFlash(P(r), 0x78dc4669, r.scale, V(r), 0xc8dc4669, 2, false, 0);
    SpawnBallSparks(P(r), 0x8cc86496, 0.3f, r.scale * 1.1f, 6, 0.6, 0);
    return nullptr;
}
CEffect* Row169(const EffectRequest& r) {
    SpawnRoseHitBurst(P(r), r.scale, V(r));
    return nullptr;
}
CEffect* Row170(const EffectRequest& r) {
    SpawnBlueHitFlash(P(r), r.scale, V(r));
    return nullptr;
}
CEffect* Row171(const EffectRequest& r) {
    SpawnBlueHitBurst(P(r), r.scale, V(r));
    return nullptr;
}
CEffect* Row172(const EffectRequest& r) {
    SpawnGlitterFlash(P(r), 0xc8c86432, r.scale, 0);
    return nullptr;
}
CEffect* Row173(const EffectRequest& r) {
    SpawnBloodSplash(P(r), r.scale);
    return nullptr;
}
CEffect* Row174(const EffectRequest& r) {
    SpawnBloodBurst(P(r), r.scale);
    return nullptr;
}

CEffect* RowKindGlitter(const EffectRequest& r) {
    SpawnKindGlitter(r);
    return nullptr;
}
CEffect* Row291(const EffectRequest& r) {
    SpawnSlashHit(r);
    return nullptr;
}

CEffect* Row292(const EffectRequest& r) {
    std::uint32_t c1 = 0, c2 = 0, c3 = 0, c4 = 0;
    // Height picks the palette because value is taken by the angle; Row295 and Row297 pick their
    // kind from value instead.
    KindPaletteA(Kind(r.height), &c1, &c2, &c3, &c4);
    SpawnImpactFlash(P(r), c1, r.scale, KindAngle(r), c2, 1.2f, true, 0);
    SpawnBallSparks(P(r), c3, 0.15f, r.scale * 1.1f, 8, 0.6, 0);
    // Id 293 is the stronger of the pair: it adds arcs in the fourth colour and swaps the sound.
    if (r.id == 293) {
        SpawnArcHitSparks(P(r), c4, r.scale * 1.2f, 12, 0.5f, 0.8, 0);
        Sound("sb021");
    } else {
        Sound("sb020");
    }
    return nullptr;
}

CEffect* Row295(const EffectRequest& r) {
    const std::int32_t k = Kind(V(r));
    // The closing puff reuses this colour with its top byte halved and the lower 24 bits kept;
    // 0xc8c86432, for example, would become 0x64c86432.
    const std::uint32_t glitter = KindGlitterColour(k);
    SpawnGlitterShine(P(r), glitter, r.scale, KindShineColour(k), KindShineEndColour(k));
    const bool strong = r.id == 296;
    // Both ids get arcs, but row 296 makes them a fifth larger.
    SpawnArcHitSparksEx(P(r), glitter, strong ? r.scale * 1.2f : r.scale, 12, 1, 1, 0);
    Sound(strong ? "sb006" : "sb005");
    // Not complete: the size and life of row 296's closing puff are not
    // given; it takes the ring puffs' 0.3 s and 1.5 s.
    if (strong)
        SpawnBillboardPuff("circle_11", P(r), 0.3, 1.5f * r.scale,
                           (glitter & 0x00FFFFFFu) | ((glitter >> 24) / 2) << 24, 5);
    return nullptr;
}

// Rows 297 to 302: sparks, double rings and, by number, a flash and arcs.
CEffect* Row297(const EffectRequest& r) {
    std::uint32_t c1 = 0, c2 = 0, c3 = 0, c4 = 0;
    // Ids 297 to 299 and 300 to 302 are two runs of three that grow in strength, each run with its
    // own palette.
    const bool paletteB = r.id >= 300;
    (paletteB ? KindPaletteB : KindPaletteC)(Kind(V(r)), &c1, &c2, &c3, &c4);
    const float s = r.scale;
    // Id 297 is the only one without a flash; its counterpart 300 has one at half size.
    const bool flash = r.id != 297;
    const bool arcs = r.id == 299 || r.id == 302;
    if (flash) SpawnPlainImpactFlash(P(r), c3, r.id == 300 ? s * 0.5f : s, 0);
    SpawnBallSparks(P(r), c1, 0.15f, s * 1.1f, 8, 0.6, 0);
    if (arcs) SpawnArcHitSparks(P(r), c4, s * 1.2f, 12, 0.5f, 0.8, 0);
    // The first run's rings are smaller. Id 302 at scale 2 gives a flash of 2, sparks of 2.2, arcs
    // of 2.4 and rings of 2, while id 299 differs in its rings, 1.6, and its palette.
    SpawnDoubleRing(P(r), c2, paletteB ? s : s * 0.8f, 0);
    Sound(arcs ? "sb021" : "sb024");
    // These are the two stronger ids of each run; 297 and 300 play just the one sound above.
    if (r.id == 298 || r.id == 299 || r.id == 301 || r.id == 302) Sound("sb023");
    return nullptr;
}

CEffect* Row373(const EffectRequest& r) {
    SpawnArcHitSparksEx(P(r), 0xc8ffffff, r.scale * 0.6f, 12, 1, 0.8, 0);
    Sound("sc015");
    for (int k = 0; k < 2; ++k) {
        CBillboard* puff =
            SpawnBillboardPuff("circle_30", P(r), 0.32, r.scale * 1.8f, 0x64ffffff, 5);
        // The spawner can give null, so the puff is tested before use. A negative time holds the
        // puff back: the first starts at once, the second 0.04 s later.
        if (puff != nullptr) puff->time = -0.04 * k;
    }
    return nullptr;
}

CEffect* Row437(const EffectRequest& r) {
    // The arc colour is not 0 and the ring count is 2, which makes this a strong hit.
    ElementHit(r, 0xc8c86496, 0.1f, r.scale, 1, 0xc86496, 0xc83232, 0xf028143c, 0xf0643296, 2);
    return nullptr;
}

CEffect* Row454(const EffectRequest& r) {
    const float s = r.scale;
    // The angle is fixed at 0.7 pi, or 126 degrees in radians, so this row ignores the request's
    // value.
    SpawnImpactFlash(P(r), 0x8c32c832, s, 2.199115f, 0xc832c832, 1, true, 0);
    SpawnBallSparks(P(r), 0x8c64fa14, 0.15f, s * 1.1f, 8, 0.6, 0);
    SpawnArcHitSparks(P(r), 0xf0145014, s * 1.2f, 12, 0.5f, 0.8, 0);
    SpawnRingBurst(P(r), 0xc832c832, s, 2, 1, 0);
    Sound("sb021");
    return nullptr;
}

CEffect* Row455(const EffectRequest& r) {
    const float s = r.scale;
    for (int k = 0; k < 5; ++k) {
        const double d = 0.07 * k;
        // Rebuilt from the request on each pass, so every displaced hit is measured from the
        // original point and the offsets don't add up.
        float at[3] = {r.position[0], r.position[1], r.position[2]};
        // The first hit lands exactly on the target; the four after it are moved by s along a
        // random direction, with delays of 0.07, 0.14, 0.21 and 0.28.
        if (k != 0) {
            float dir[3];
            RandomDirection(dir);
            for (int axis = 0; axis < 3; ++axis) at[axis] += s * dir[axis];
        }
        // Each hit draws its own angle within a full turn, in radians.
        SpawnImpactFlash(at, 0xa0c85032, s, U() * 2 * kPi, 0xdcc85032, 1.2f, true, d);
        SpawnBallSparks(at, 0x8cc86432, 0.15f, s * 1.1f, 8, 0.6, d);
        SpawnRingBurst(at, 0xdcc85032, s, 1, 1, d);
        Sound("sb020", d);
    }
    return nullptr;
}

CEffect* Row461(const EffectRequest& r) {
    struct Colours {
        std::uint32_t glitter, rings;
    };
    constexpr Colours kByVariant[] = {{0xc8c85032, 0xf0c83232}, {0xc86464c8, 0xf03232c8},
                                      {0xc864fa14, 0xf0145014}, {0xc8969632, 0xf03c3c14},
                                      {0xc8643296, 0xf050283c}, {0xc8c86432, 0xf0c85032},
                                      {0xc8c86432, 0xf0c83232}};
    // Variants 1 to 6 map to entries 0 to 5, and anything else takes the seventh entry. Variant 4
    // gives index 3, so glitter 0xc8969632; variants 0 and 7 both give index 6. A new variant
    // needs a new entry before the last one and a wider range here.
    const Colours& c = kByVariant[r.variant >= 1 && r.variant <= 6 ? r.variant - 1 : 6];
    SpawnBallGlitter(P(r), c.glitter, r.scale);
    SpawnRingBurst(P(r), c.rings, r.scale, 2, 1.4f, 0);
    SpawnArcHitSparks(P(r), c.rings, r.scale * 1.2f, 12, 1, 0.8, 0);
    return nullptr;
}

CEffect* Row505(const EffectRequest& r) {
    // Ids 505 and 507 share a colour; 507 differs from 505 by the arcs and the sound below.
    const std::uint32_t colour = r.id == 506 ? 0xc8c86432 : 0xc86464c8;
    SpawnGlitterFlash(P(r), colour, r.scale, 0);
    if (r.id == 505) return nullptr;
    // Three arc bursts follow each other at delays 0, 0.03 and 0.06, with a single sound for all
    // of them.
    for (int k = 0; k < 3; ++k) SpawnArcHitSparks(P(r), colour, r.scale, 6, 0.7f, 0.8, 0.03 * k);
    Sound("sb005");
    return nullptr;
}

CEffect* RowSpray(const EffectRequest& r) {
    const float radius = r.scale, scale = V(r);
    // Of the ids registered for this function only 699 has no case and reaches the default. An id
    // added to the list in AddSpawnerRows without its own case would silently get that look too.
    switch (r.id) {
        case 570:
            SpawnFireSpray(P(r), radius, scale);
            break;
        case 571:
            SpawnDustSpray(P(r), radius, scale);
            break;
        case 572:
            SpawnBlueSpray(P(r), radius, scale);
            break;
        case 573:
            SpawnDeepDustSpray(P(r), radius, scale);
            break;
        case 574:
            // Here the element comes from height as a float, whereas the default branch takes the
            // integer variant.
            SpawnElementSpray(P(r), radius, scale, Kind(r.height));
            break;
        default:
            SpawnElementSprayLight(P(r), radius, scale, r.variant);
            break;
    }
    return nullptr;
}

CEffect* Row591(const EffectRequest& r) {
    SpawnCrossStar(P(r), r.scale);
    return nullptr;
}

CEffect* Row613(const EffectRequest& r) {
    SpawnCrossSlashHit(P(r), r.scale, V(r));
    // Id 614 is the same cross slash followed by arcs, whose delay of 0.2 lets the slash show
    // first.
    if (r.id == 614) SpawnArcHitSparks(P(r), 0xf0c85032, r.scale * 1.2f, 12, 0.5f, 0.8, 0.2);
    return nullptr;
}

CEffect* Row623(const EffectRequest& r) {
    // A light hit: the 0 suppresses the arcs, and there is a single ring. Row624 is its strong
    // partner, and Row652 and Row653 form the same pair in other colours.
    ElementHit(r, 0xc83232c8, 0.15f, r.scale * 1.4f, 0.6, 0x6464c8, 0x3232c8, 0, 0xf06464c8, 1);
    return nullptr;
}
CEffect* Row624(const EffectRequest& r) {
    ElementHit(r, 0xc86464c8, 0.1f, r.scale, 1, 0x6464c8, 0x3232c8, 0xf03232c8, 0xf06464c8, 2);
    return nullptr;
}
CEffect* Row652(const EffectRequest& r) {
    ElementHit(r, 0xc832c832, 0.15f, r.scale * 1.4f, 0.6, 0x64fa14, 0x32c832, 0, 0xf064fa14, 1);
    return nullptr;
}
CEffect* Row653(const EffectRequest& r) {
    ElementHit(r, 0xc864fa14, 0.1f, r.scale, 1, 0x64fa14, 0x32c832, 0xf032c832, 0xf064fa14, 2);
    return nullptr;
}

}  // namespace

// Writes only the listed entries and leaves the others as they are. An entry already filled for
// one of these ids is replaced, so the order matters if another filler uses the same number.
void AddSpawnerRows(std::array<EffectRow, kLastEffectId + 1>& rows) {
    const auto set = [&rows](std::initializer_list<std::int32_t> ids, EffectRow row) {
        // The index is not checked, so each listed id must lie between 0 and kLastEffectId.
        for (const std::int32_t id : ids) rows[static_cast<std::size_t>(id)] = row;
    };
    set({11}, Row11);
    set({12, 161}, RowRedGlitterBurst);
    set({18}, Row18);
    set({36}, Row36);
    set({139}, Row139);
    set({154}, Row154);
    set({160}, Row160);
    set({162}, Row162);
    set({163}, Row163);
    set({164}, Row164);
    set({165}, Row165);
    set({166}, Row166);
    set({167}, Row167);
    set({168}, Row168);
    set({169}, Row169);
    set({170}, Row170);
    set({171}, Row171);
    set({172}, Row172);
    set({173}, Row173);
    set({174}, Row174);
    set({290, 294}, RowKindGlitter);
    set({291}, Row291);
    set({292, 293}, Row292);
    set({295, 296}, Row295);
    set({297, 298, 299, 300, 301, 302}, Row297);
    set({373}, Row373);
    set({437}, Row437);
    set({454}, Row454);
    set({455}, Row455);
    set({461}, Row461);
    set({505, 506, 507}, Row505);
    set({570, 571, 572, 573, 574, 699}, RowSpray);
    set({591}, Row591);
    set({613, 614}, Row613);
    set({623}, Row623);
    set({624}, Row624);
    set({652}, Row652);
    set({653}, Row653);
}
