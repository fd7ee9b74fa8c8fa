// Rows of the effect table read from their own words: the combo bursts with
// their rings of motes (7, 8, 10), the turning magic squares (9), the cures
// of a colour (368 to 371, 634, 635), the square trap handed back (599), the
// hold flag around the rows that set it, whether each object a row
// constructs itself is in the effect list, and the sizes that stand in for
// a scale of 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

#include "core/random_engine.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/fire/fire_breath.h"
#include "effect/fire/ground_flames.h"
#include "effect/healing/cure_bad_status.h"
#include "effect/healing/heals.h"
#include "effect/hits/combo_burst.h"
#include "effect/hits/down_hits.h"
#include "effect/hits/resonance.h"
#include "effect/hits/skill_hit_column.h"
#include "effect/hits/upper_pillar.h"
#include "effect/hits/wixle_strike.h"
#include "effect/marks/bubble_wind_marks.h"
#include "effect/marks/enchant.h"
#include "effect/marks/energy_auras.h"
#include "effect/marks/magic_squares.h"
#include "effect/marks/square_trap.h"
#include "effect/marks/trap_markers.h"
#include "effect/spells/last_curse.h"
#include "effect/spells/sakura.h"
#include "effect/tests/effect_fixture.h"
#include "effect/thunder_shots/planet_thunder.h"
#include "effect/thunder_shots/projectile.h"

namespace {

using effect_testing::Listed;
using effect_testing::Particles;

bool IsListed(const CEffect* effect) {
    return std::ranges::find(g_effects, effect) != g_effects.end();
}

// The last listed effect of type T, or null.
template <typename T>
CEffect* LastListed(CEffect*) {
    const std::vector<T*> found = Listed<T>();
    return found.empty() ? nullptr : found.back();
}

// The effect handed back when it is a T, or null.
template <typename T>
CEffect* HandedBack(CEffect* back) {
    return dynamic_cast<T*>(back);
}

class EffectTableRowsTest : public effect_testing::PinnedEffectTest {
protected:
    EffectTableRowsTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({2, 7, 1, 8})) {}
    void TearDown() override {
        g_effectHold = 0;
        PinnedEffectTest::TearDown();
    }

    static EffectRequest Request(std::int32_t id, float scale = 2) {
        EffectRequest request;
        request.id = id;
        request.position = {1, 0, 10};
        request.secondPoint = {3, 0, 14};
        request.scale = scale;
        request.variant = 1;
        return request;
    }

    // The start delays of the motes on layer 5, in hundredths of a second.
    static std::multiset<int> MoteDelays() {
        std::multiset<int> delays;
        for (const CBillboard* mote : Particles(5))
            delays.insert(static_cast<int>(std::lround(-mote->time * 100)));
        return delays;
    }

    static std::multiset<int> Hundredths(int from, int count) {
        std::multiset<int> out;
        for (int i = 0; i < count; ++i) out.insert(from + i);
        return out;
    }
};

// Two combo bursts in the row's colours (the first silent on layer 5, the
// second sounding on its own layer), thirty motes in the ring colour 0.01 s
// apart, and the hit sounds. Row 10 builds the three under the hold flag
// and clears it; the others leave the flag as it was.
TEST_F(EffectTableRowsTest, ComboRowsBuildTwoBurstsAndARingOfMotes) {
    struct Combo {
        std::uint32_t a, b;
        std::uint8_t sound;
        std::int32_t layer;
    };
    struct Case {
        std::int32_t id;
        Combo first, second;
        std::uint32_t motes;
        bool held;
    };
    const Case cases[] = {
        {7, {0x64c85050, 0x78c83232, 0, 5}, {0x64000000, 0x78000000, 1, 2}, 0xc8c83232, false},
        {8, {0x643232c8, 0x783232c8, 0, 5}, {0x32ffffff, 0x3cffffff, 1, 2}, 0xc83232c8, false},
        {10, {0x64c85050, 0x78c83232, 0, 5}, {0x64c86432, 0x78502814, 1, 5}, 0xc8c86432, true},
    };
    for (const Case& c : cases) {
        for (const std::uint8_t before : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.id << " / hold " << int(before));
            reset_effect_list_for_testing();
            g_effectHold = before;
            EXPECT_EQ(CreateEffectById(Request(c.id)), nullptr);
            EXPECT_EQ(g_effectHold, c.held ? 0 : before);
            const std::vector<efEffect::CCombo*> combos = Listed<efEffect::CCombo>();
            ASSERT_EQ(combos.size(), 2u);
            const std::uint32_t group = c.held || before != 0 ? 2 : 1;
            for (int i = 0; i < 2; ++i) {
                const Combo& want = i == 0 ? c.first : c.second;
                EXPECT_EQ(combos[i]->colourA, want.a);
                EXPECT_EQ(combos[i]->colourB, want.b);
                EXPECT_EQ(combos[i]->soundOn, want.sound);
                EXPECT_EQ(combos[i]->particleLayer, want.layer);
                EXPECT_EQ(combos[i]->size, 2);
                EXPECT_EQ(combos[i]->updateMask, group);
            }
            EXPECT_EQ(MoteDelays(), Hundredths(0, 30));
            for (const CBillboard* mote : Particles(5)) {
                EXPECT_EQ(mote->param.colour & 0xffffff, c.motes & 0xffffff);
                EXPECT_EQ(mote->updateMask, group);
            }
            for (const char* sound : {"ef082", "ef109"})
                EXPECT_TRUE(g_soundThrottle.contains(sound)) << sound;
        }
    }
}

// A larger square turning one way under a smaller one turning the other,
// each for a second, and three rings of motes 0.3 s apart.
TEST_F(EffectTableRowsTest, MagicSquareRowTurnsTwoSquaresOverThreeRings) {
    EXPECT_EQ(CreateEffectById(Request(9)), nullptr);
    const std::vector<efEffect::CMagicSquare*> squares = Listed<efEffect::CMagicSquare>();
    ASSERT_EQ(squares.size(), 2u);
    EXPECT_FLOAT_EQ(squares[0]->size, 2.6f);
    EXPECT_EQ(squares[0]->colour, 0x286464c8u);
    EXPECT_EQ(squares[0]->spinRate, -1);
    EXPECT_EQ(squares[1]->size, 2);
    EXPECT_EQ(squares[1]->colour, 0x506464c8u);
    EXPECT_EQ(squares[1]->spinRate, 1);
    for (const efEffect::CMagicSquare* square : squares) EXPECT_EQ(square->duration, 1);
    EXPECT_EQ(MoteDelays(), Hundredths(0, 90));
    std::multiset<std::uint32_t> colours;
    for (const CBillboard* mote : Particles(5)) colours.insert(mote->param.colour & 0xffffff);
    EXPECT_EQ(colours.count(0x3232c8), 30u);
    EXPECT_EQ(colours.count(0x6464c8), 60u);
    EXPECT_TRUE(g_soundThrottle.contains("ef805"));
}

TEST_F(EffectTableRowsTest, CureRowsTakeTheirColourFromABall) {
    const std::pair<std::int32_t, std::uint32_t> cases[] = {{368, 0xa0c86432}, {369, 0xa0969632},
                                                            {370, 0xa064fa14}, {371, 0x78ffffff},
                                                            {634, 0xa05050ff}, {635, 0xa0c83232}};
    for (const auto& [id, colour] : cases) {
        SCOPED_TRACE(id);
        reset_effect_list_for_testing();
        EXPECT_EQ(CreateEffectById(Request(id)), nullptr);
        const std::vector<efEffect::CCureBadStatus*> cures = Listed<efEffect::CCureBadStatus>();
        ASSERT_EQ(cures.size(), 1u);
        EXPECT_EQ(cures[0]->colour, colour);
        EXPECT_EQ(cures[0]->spread, 1);
        EXPECT_EQ(cures[0]->unit, 0.5f) << "a quarter of the scale";
    }
}

TEST_F(EffectTableRowsTest, BlueSquareTrapIsHandedBackListed) {
    CEffect* back = CreateEffectById(Request(599));
    auto* trap = dynamic_cast<efEffect::CSquareTrap*>(back);
    ASSERT_NE(trap, nullptr);
    EXPECT_TRUE(IsListed(trap));
    EXPECT_EQ(trap->colour, 0xc83232c8u);
    EXPECT_EQ(trap->size, 2);
}

// Row 671 builds its combo and pillar under the hold flag, clears it, and
// only then builds the enchantment it hands back, outside the list.
TEST_F(EffectTableRowsTest, EnchantRowBuildsItsEnchantmentAfterClearingTheHold) {
    for (const std::uint8_t before : {0, 1}) {
        SCOPED_TRACE(int(before));
        reset_effect_list_for_testing();
        g_effectHold = before;
        CEffect* back = CreateEffectById(Request(671));
        EXPECT_EQ(g_effectHold, 0);
        auto* enchant = dynamic_cast<efEffect::CEffectEnchant*>(back);
        ASSERT_NE(enchant, nullptr);
        EXPECT_EQ(enchant->updateMask, 1u);
        EXPECT_FALSE(IsListed(enchant));
        ASSERT_EQ(Listed<efEffect::CCombo>().size(), 1u);
        ASSERT_EQ(Listed<efEffect::CUpper>().size(), 1u);
        EXPECT_EQ(Listed<efEffect::CCombo>()[0]->updateMask, 2u);
        EXPECT_EQ(Listed<efEffect::CUpper>()[0]->updateMask, 2u);
        delete enchant;
    }
}

// Each class the rows construct themselves, on its layer with its start
// time, in the effect list or handed to the caller.
TEST_F(EffectTableRowsTest, ConstructedClassesAreListedOrHandedBackAsTheirRowSays) {
    struct Case {
        std::int32_t id;
        CEffect* (*find)(CEffect* back);
        std::int32_t layer;
        double startTime;
        bool registered;
    };
    using namespace efEffect;
    const Case cases[] = {
        // The arrow draws its mesh with the models of layer 0, as its own
        // class has it.
        {19, LastListed<CProjectile>, 0, 0, true},
        {105, HandedBack<CPlanetThunderSpark>, 5, -0.25, false},
        {184, LastListed<CSkillHit10>, 16, 0, true},
        {208, LastListed<CWixleStrike>, 16, 0, true},
        {216, LastListed<CFireBreath>, 16, 0, true},
        {219, LastListed<CFireBreath>, 16, 0, true},
        {221, LastListed<CLastCurse>, 16, 0, true},
        {281, HandedBack<CSimpleHeal>, 16, 0, false},
        {365, LastListed<CBatBlind>, 16, 0, true},
        {392, LastListed<CSakura>, 16, -0.2, true},
        {402, HandedBack<CFlowerLight>, 16, 0, true},
        {552, LastListed<CWaveImpact>, 16, 0, true},
        {585, LastListed<CResonance>, 16, 0, true},
        {683, HandedBack<CEnergyBall>, 5, 0, false},
        {685, HandedBack<CMagma>, 5, 0, false},
        {711, HandedBack<CMagicBarrier>, 16, 0, false},
        {712, HandedBack<CEncount>, 16, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        EffectRequest request = Request(c.id);
        request.startTime = -0.25;
        CEffect* back = CreateEffectById(request);
        CEffect* made = c.find(back);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->layer, c.layer);
        EXPECT_NEAR(made->time, c.startTime, 1e-9);
        EXPECT_EQ(IsListed(made), c.registered);
        EXPECT_EQ(made->updateMask, 1u);
        EXPECT_EQ(made->drawMask, 1u);
        if (back != nullptr && !c.registered) delete back;
    }
}

// What a build leaves after its first two frames, from one engine state:
// every particle's layer, size, life and clock, and every listed effect's
// layer and clock.
using Snapshot = std::vector<std::tuple<std::int32_t, float, float, double, double>>;

Snapshot BuildFrom(const vessik::core::xorshift128_t& state, EffectRequest request) {
    reset_effect_list_for_testing();
    vessik::core::global_random_state() = state;
    CEffect* back = CreateEffectById(request);
    if (back != nullptr && (back->flags & CEffect::kRegistered) != 0) back = nullptr;
    UpdateAllEffects(0);
    UpdateAllEffects(0.05);
    Snapshot out;
    for (std::int32_t layer = 0; layer < 16; ++layer)
        for (const CBillboard* p : Particles(layer))
            out.emplace_back(layer, p->param.halfSize[0], p->param.halfSize[1], p->life, p->time);
    for (const CEffect* effect : g_effects)
        if (effect != nullptr) out.emplace_back(effect->layer + 100, 0.0f, 0.0f, 0.0, effect->time);
    std::ranges::sort(out);
    delete back;  // the caller's when unregistered
    return out;
}

// A scale of 0 builds what the row's own size builds, and another scale
// builds something else.
TEST_F(EffectTableRowsTest, ScaleZeroBuildsAtTheRowsOwnSize) {
    const std::pair<std::int32_t, float> cases[] = {
        {63, 5}, {64, 5}, {601, 6}, {602, 7}, {629, 6}, {630, 6}, {632, 7}, {633, 5}, {672, 3}};
    const vessik::core::xorshift128_t state = vessik::core::xorshift128_t::seed({9, 4, 6, 1});
    for (const auto& [id, size] : cases) {
        SCOPED_TRACE(id);
        EffectRequest request = Request(id, 0);
        request.value = std::bit_cast<std::uint32_t>(0.5f);
        const Snapshot zero = BuildFrom(state, request);
        request.scale = size;
        EXPECT_EQ(zero, BuildFrom(state, request));
        request.scale = size + 2;
        EXPECT_NE(zero, BuildFrom(state, request));
    }
}

// The ground flame counts the value's whole part; a value that is not a
// number or lies beyond the int32 range counts none.
TEST_F(EffectTableRowsTest, GroundFlameCountsOnlyARepresentableValue) {
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {std::bit_cast<std::uint32_t>(-3.7f), 3},
        {0xfffffffdu, 0},  // not a number
        {std::bit_cast<std::uint32_t>(-3e9f), 0},
        {std::bit_cast<std::uint32_t>(5e9f), 0}};
    for (const auto& [value, count] : cases) {
        SCOPED_TRACE(value);
        reset_effect_list_for_testing();
        EffectRequest request = Request(97);
        request.value = value;
        auto* flame = dynamic_cast<efEffect::CGroundFlame*>(CreateEffectById(request));
        ASSERT_NE(flame, nullptr);
        EXPECT_EQ(flame->count, count);
        delete flame;
    }
}

}  // namespace
