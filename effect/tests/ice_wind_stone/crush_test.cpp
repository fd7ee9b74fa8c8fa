// The bursting rock: its flash and flame tubes, the rise, both fragment
// showers (also from one long frame), the fade's states and alpha, its end,
// a rock without its model, the rock grids, and the dispatcher's rows of
// rocks and ball bursts.
#include "effect/ice_wind_stone/crush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/effect_resources.h"
#include "effect/engine/sound_throttle.h"
#include "effect/hits/ball_bursts.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "graphics/device/d3d_mesh.h"
#include "graphics/device/d3d_object.h"
#include "tools/x_file_models.h"
#include "vlib/path_table.h"

namespace {

using efEffect::CCrush;
using effect_testing::Listed;
using effect_testing::Particles;

// The generator starts from a fixed seed, so spins, sizes and angles repeat from run to run. SetUp
// leaves the rock's model out on purpose: one test needs rocks that find no model, and the others
// call AddModel themselves.
class CrushTest : public effect_testing::PinnedEffectTest {
protected:
    CrushTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({3, 9, 27, 81})) {}
    void SetUp() override {
        PinnedEffectTest::SetUp();
        CPathTable::Init(L"");
    }
    // Call this before the rock is spawned: the tests look at the rock's mesh straight after the
    // spawn, without an update in between.
    void AddModel() {
        const std::string x = tools::CrushBreakModelX();
        AddFile("mesh\\obj\\crush_break.x", std::vector<std::uint8_t>(x.begin(), x.end()));
    }
    // Drawing does more than paint. The showers are thrown, the fade is applied and the finished
    // model is released inside Draw, so a test that only updates the list sees none of these. The
    // result is false once the rock has nothing left to show.
    bool DrawRock(CCrush& rock) {
        d3d_app->device->BeginScene();
        const bool result = rock.Draw();
        d3d_app->device->EndScene();
        return result;
    }
    // Runs the list to `t` seconds after the first update.
    static void RunTo(double t) {
        // The zero step is the first update on its own. All of t then passes in a single frame
        // with no draw in it, which is how the long-frame case is made.
        UpdateAllEffects(0);
        UpdateAllEffects(t);
    }
};

// The throttle's keys serve as the record of what was played. A set drops order and repeats, so
// this tells which sounds were started but not how often. Clear the throttle first to see the
// sounds of one step alone.
std::set<std::string> Sounds() {
    std::set<std::string> out;
    for (const auto& [name, left] : g_soundThrottle) out.insert(name);
    return out;
}

// Visitor for EnumMeshContainers; data points to the caller's set of alphas. A mesh without a
// vertex colour, or one whose buffer cannot be locked, adds nothing and still returns 1, as a mesh
// that was read does.
int CollectAlphas(void*, ObjectFrame*, D3DMesh* container, void* data) {
    auto& out = *static_cast<std::set<std::uint32_t>*>(data);
    gpu::Mesh* mesh = container->mesh();
    const std::int32_t colour = FindVertexElementOffset(mesh, gpu::kDeclUsageColor, 0);
    std::uint8_t* vertices = nullptr;
    if (colour < 0 || gpu::Failed(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&vertices))))
        return 1;
    for (std::uint32_t v = 0; v < mesh->GetNumVertices(); ++v) {
        std::uint32_t argb;
        // The colour lies at a byte offset inside a vertex of run-time size, so it is copied out
        // bytewise instead of being read through a cast pointer. Alpha is the top byte: 0x7FFFFFFF
        // gives 127.
        std::memcpy(&argb, vertices + std::size_t(v) * mesh->GetNumBytesPerVertex() + colour, 4);
        out.insert(argb >> 24);
    }
    mesh->UnlockVertexBuffer();
    return 1;
}

// A result with one element means that all the vertex colours read share that alpha. An empty
// result means that no colours were read, so a comparison with a one-element set fails then too.
std::set<std::uint32_t> MeshAlphas(D3DObject* mesh) {
    std::set<std::uint32_t> out;
    EnumMeshContainers(nullptr, mesh->frame_root, CollectAlphas, &out);
    return out;
}

// A rock of size 1 on the foot (1, 3, 3): at (1, 2, 3) with scale (2, 4, 2).
const float kFoot[3] = {1, 3, 3};

TEST_F(CrushTest, ARockStartsWithAFlashAndThreeFadingFlameTubes) {
    AddModel();
    CCrush* rock = efEffect::SpawnCrushRock(kFoot, 1);
    ASSERT_NE(rock->mesh, nullptr);
    EXPECT_EQ(rock->layer, 0);
    EXPECT_NE(rock->flags & CEffect::kRegistered, 0u);
    EXPECT_FLOAT_EQ(rock->position[1], 2);
    EXPECT_FLOAT_EQ(rock->scale[1], 4);
    // The start depth of -8 is twice the height scale of 4, taken downwards.
    EXPECT_FLOAT_EQ(rock->rise, -8);
    EXPECT_GE(rock->spin, 0);
    EXPECT_LT(rock->spin, 6.2831855f);

    // The flame tubes are on layer 5 as well, but they are models and not billboards, so the flash
    // is the one entry here.
    const std::vector<CBillboard*> flash = Particles(5);
    ASSERT_EQ(flash.size(), 1u);
    EXPECT_NE(dynamic_cast<CPrimitive*>(flash[0]), nullptr);
    EXPECT_FLOAT_EQ(flash[0]->position[1], 3) << "raised by 1";
    EXPECT_FLOAT_EQ(flash[0]->sizeChannel.argA[0], 10);  // 5 sx
    EXPECT_EQ(flash[0]->colour, 0xf0c86432u);
    EXPECT_DOUBLE_EQ(flash[0]->life, 1.5);

    const std::vector<CEffectModel*> tubes = Listed<CEffectModel>();
    ASSERT_EQ(tubes.size(), 3u);
    // The second and third widths are 0.8 and 0.6 of the first: 18, 14.4, 10.8. The expectations
    // rely on the tubes being listed from widest to narrowest.
    const float widths[3] = {18, 14.4f, 10.8f};  // 9, 7.2 and 5.4 sx
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CEffectModel& tube = *tubes[i];
        EXPECT_EQ(tube.layer, 5);
        EXPECT_DOUBLE_EQ(tube.life, 1.5);
        EXPECT_FLOAT_EQ(tube.param.position[1], 3);
        EXPECT_FLOAT_EQ(tube.param.scale[0], 0);
        EXPECT_NEAR(tube.param.scale[1], widths[i], 1e-5f);
        EXPECT_NEAR(tube.scaleChannel.argA[0], 6, 1e-5f);
        EXPECT_NEAR(tube.scaleChannel.argA[1], widths[i] / 2, 1e-5f);
        // Both ends have the same red, green and blue and differ in alpha alone: 0 at the top,
        // 0x64 or 100 at the bottom.
        EXPECT_EQ(tube.param.topColour, 0x00c85032u) << "fades out upwards";
        EXPECT_EQ(tube.param.bottomColour, 0x64c85032u);
        EXPECT_EQ(tube.cullCCW, 0);
    }
}

TEST_F(CrushTest, TheRockRisesOutOfTheFloorWithinItsBreakTime) {
    AddModel();
    CCrush* rock = efEffect::SpawnCrushRock(kFoot, 1);
    struct Step {
        double dt;
        float y;  // 2 + (1 - u^2) x -8 - 0.6 x 4
    };
    // The steps are frame lengths, so the draws fall at 0, 0.075, 0.15 and 0.65 s, with u the time
    // over 0.15 s, held at 1. At u = 0.5 the rise is 0.75 x -8 = -6, which gives 2 - 6 - 2.4 =
    // -6.4. At u = 1 only 2 - 2.4 = -0.4 remains, and the last step shows that the rock stays
    // there.
    const Step steps[] = {{0, -8.4f}, {0.075, -6.4f}, {0.075, -0.4f}, {0.5, -0.4f}};
    for (const Step& s : steps) {
        UpdateAllEffects(s.dt);
        SCOPED_TRACE(rock->time);
        DrawRock(*rock);
        EXPECT_NEAR(rock->mesh->translation.y, s.y, 1e-4f);
        EXPECT_FLOAT_EQ(rock->mesh->translation.x, 1);
        EXPECT_FLOAT_EQ(rock->mesh->translation.z, 3);
        // The mesh is drawn at 1.2 times the rock's own scale: 2 becomes 2.4 and 4 becomes 4.8.
        // The 0.6 x 4 taken off the height above is half of that 4.8.
        EXPECT_FLOAT_EQ(rock->mesh->scale.x, 2.4f);
        EXPECT_FLOAT_EQ(rock->mesh->scale.y, 4.8f);
        EXPECT_FLOAT_EQ(rock->mesh->rotation.y, rock->spin);
        // The root was rebuilt from the placement.
        EXPECT_EQ(rock->mesh->flags & kObjectRebuildRoot, 0u);
        // Row 3 of the matrix holds the translation, so this checks that the placement reached the
        // matrix and not just the mesh's fields.
        EXPECT_NEAR(rock->mesh->root_transform.m[3][1], s.y, 1e-4f);
    }
}

TEST_F(CrushTest, OneLongFrameThrowsBothShowersInOrder) {
    AddModel();
    CCrush* rock = efEffect::SpawnCrushRock(kFoot, 1);
    // Both shower times pass before the rock is drawn at all, so the one draw below has to catch
    // up on both.
    RunTo(1.0);
    // The flash lives 1.5 s and is still listed at 1 s, so the new particles are counted from
    // here.
    const std::size_t before = Particles(5).size();
    // Drops the sounds of the spawn, so that the set checked below comes from the draw alone.
    g_soundThrottle.clear();
    DrawRock(*rock);
    EXPECT_EQ(rock->broken, 1);
    EXPECT_EQ(rock->animating, 1);
    const std::vector<CBillboard*> all = Particles(5);
    // In order of creation: 24 fragments of the first shower, then the second shower's ring at
    // index 24, then its 12 fragments. The loop tells the showers apart by index alone, so a
    // change in this order breaks it.
    ASSERT_EQ(all.size(), before + 24 + 1 + 12);
    const std::vector<CBillboard*> made(all.begin() + std::ptrdiff_t(before), all.end());
    const float sx = 2;
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(i);
        const CBillboard& p = *made[i];
        EXPECT_FLOAT_EQ(p.position[1], 3);
        if (i == 24) {
            EXPECT_NE(dynamic_cast<const CPrimitive*>(&p), nullptr) << "the second shower's ring";
            EXPECT_EQ(p.colour, 0xc8c86432u);
            EXPECT_FLOAT_EQ(p.sizeChannel.argA[0], 8 * sx);
            continue;
        }
        const bool first = i < 24;
        const float out = std::hypot(p.position[0] - 1, p.position[2] - 3);
        // A first-shower fragment starts at a disc point up to 1 sx out, moved by a further 1.6 sx
        // in a random direction. Its distance therefore lies between 1.6 - 1 = 0.6 and 1.6 + 1 =
        // 2.6 sx, here 1.2 to 5.2.
        if (first) {
            EXPECT_GE(out, 0.6f * sx - 1e-4f);
            EXPECT_LE(out, 2.6f * sx + 1e-4f);
        } else {
            EXPECT_LE(out, sx + 1e-4f);
        }
        // The alpha is 140 plus a remainder of 115, so 254 is the highest value and a fragment is
        // not fully opaque.
        EXPECT_GE(p.colour >> 24, 140u);
        EXPECT_LE(p.colour >> 24, 254u);
        EXPECT_EQ(p.colour & 0xFFFFFFu, 0xc86432u);
        EXPECT_GE(p.halfSize[0], 0.15f * sx);
        EXPECT_LT(p.halfSize[0], 0.5f * sx);
        // Thrown up by sx (6 .. 12 or 8 .. 16) plus at most 1.8 sx.
        const float base = first ? 6 : 8;
        // With sx = 2 the first shower lies between 2 x (6 - 1.8) = 8.4 and 2 x (12 + 1.8) = 27.6,
        // the second between 12.4 and 35.6.
        EXPECT_GE(p.positionChannel.argA[1], sx * (base - 1.8f));
        EXPECT_LE(p.positionChannel.argA[1], sx * (2 * base + 1.8f));
        EXPECT_FLOAT_EQ(p.positionChannel.argB[1], -30);
    }
    EXPECT_EQ(Sounds(), (std::set<std::string>{"ef060", "ef061"}));

    // The break animation runs from the second shower on: a chunk of the
    // sample rock has moved off its rest.
    EXPECT_EQ(rock->animationTime, 0);
    const ObjectFrame* chunk = FindFrameBySuffix(rock->mesh->frame_root, "Chunk0");
    ASSERT_NE(chunk, nullptr);
    // Taken as a copy, because the next draw poses the frame anew and a reference would compare
    // the matrix with itself.
    const gpu::Matrix rest = chunk->combined;
    UpdateAllEffects(0.25);
    EXPECT_DOUBLE_EQ(rock->animationTime, 0.25);
    // Counted after the update, so that the comparison covers the draw alone. A second draw must
    // not throw the showers again.
    const std::size_t thrown = Particles(5).size();
    DrawRock(*rock);
    EXPECT_EQ(Particles(5).size(), thrown) << "each shower once";
    EXPECT_GT(std::abs(chunk->combined.m[3][0] - rest.m[3][0]), 0.01f);
}

// Saved battles replay effects from the engine's state: the rock draws its
// spin, then each tube its own; a fragment of the first shower its disc
// point, ring offset, size, alpha, life, two angles, speed, spread and lift
// in that order.
TEST_F(CrushTest, TheRockAndItsFragmentsDrawInTheOrderTheyNameTheirValues) {
    using namespace vessik::core;
    AddModel();
    // The generator's state is saved before the spawn and put back after it, so that r() yields
    // the same numbers the rock took. The comparison holds only while the draws below follow the
    // code's order one for one; a draw added or moved in the rock shifts every value after it.
    const xorshift128_t start = global_random_state();
    CCrush* rock = efEffect::SpawnCrushRock(kFoot, 1);
    const auto r = [] { return random_uniform_float(kUnitFloatRange); };
    global_random_state() = start;
    const float kTwoPi = 6.2831853f;
    EXPECT_FLOAT_EQ(rock->spin, kTwoPi * r());
    const std::vector<CEffectModel*> tubes = Listed<CEffectModel>();
    ASSERT_EQ(tubes.size(), 3u);
    for (const CEffectModel* tube : tubes) EXPECT_FLOAT_EQ(tube->param.angle, kTwoPi * r());

    RunTo(0.2);
    const std::size_t before = Particles(5).size();
    // Saved after the updates and directly before the draw, so that the replay begins at the
    // shower's first number.
    const xorshift128_t shower = global_random_state();
    DrawRock(*rock);
    // The first particle after those already listed is the first fragment. The reference is to the
    // effect itself, so it outlives the temporary list.
    const CBillboard& p = *Particles(5)[before];
    global_random_state() = shower;
    const float sx = 2;
    const float theta = kTwoPi * r();
    // The distance is taken without a square root, so the points crowd towards the centre of the
    // disc.
    const float distance = r() * sx;
    const float phi = kTwoPi * r();
    EXPECT_NEAR(p.position[0], 1 + distance * std::cos(theta) + 1.6f * sx * std::cos(phi), 1e-4f);
    EXPECT_NEAR(p.position[2], 3 + distance * std::sin(theta) + 1.6f * sx * std::sin(phi), 1e-4f);
    // From here some draws stand inside the expectations. Removing or reordering one of these
    // lines changes the numbers that all later lines receive.
    EXPECT_FLOAT_EQ(p.halfSize[0], (0.15f + 0.35f * r()) * sx);
    EXPECT_EQ(p.colour >> 24, 140 + random_u32() % 115);
    EXPECT_DOUBLE_EQ(p.life, 0.8 + 0.3999999999999999 * RandomUnit());
    const float azimuth = kTwoPi * r();
    const float elevation = kTwoPi * r();
    float d[3];
    DirectionFromAngles(azimuth, elevation, d);
    // The speed factor runs from 1.8 down to 0.4 as the draw grows, which is where the 1.8 in the
    // other test's bounds comes from.
    const float k = 1.8f - 1.4f * r();
    const float m = 1 + r();
    // The spread m, from 1 to 2, widens the sideways parts alone; the upward part gets the lift of
    // 6 to 12 instead. The lift's draw comes after the one for m.
    const float lift = sx * (6 + 6 * r() + k * d[1]);
    EXPECT_NEAR(p.positionChannel.argA[0], sx * k * d[0] * m, 1e-4f);
    EXPECT_NEAR(p.positionChannel.argA[1], lift, 1e-4f);
    EXPECT_NEAR(p.positionChannel.argA[2], sx * k * d[2] * m, 1e-4f);
}

TEST_F(CrushTest, OnlyTheFadeBlendsAndEveryStateComesBack) {
    AddModel();
    gpu::Device* device = d3d_app->device;
    // The three on/off states are set opposite to what the fade uses, so a state that is left
    // behind, or not set at all, shows up in the checks.
    const std::pair<std::uint32_t, std::uint32_t> set[] = {{gpu::kRsAlphaBlendEnable, 0},
                                                           {gpu::kRsAlphaTestEnable, 1},
                                                           {gpu::kRsSrcBlend, 2},
                                                           {gpu::kRsDestBlend, 1},
                                                           {gpu::kRsZWriteEnable, 1}};
    for (const auto& [state, value] : set) device->SetRenderState(state, value);
    CCrush* rock = efEffect::SpawnCrushRock(kFoot, 1);
    // The lengths add up to draws at 1.0, 1.9 and 2.2 s. The second lies just before the fade. At
    // the third 0.25 of its 0.5 s is left, and 255 x 0.5 = 127.5 is cut to 127.
    struct Step {
        double dt;
        bool fading;
        std::uint32_t alpha;
    };
    // The fade runs from 1.95 s to 2.45 s: 2.2 s is half way.
    const Step steps[] = {{1.0, false, 255}, {0.9, false, 255}, {0.3, true, 127}};
    UpdateAllEffects(0);
    for (const Step& s : steps) {
        UpdateAllEffects(s.dt);
        SCOPED_TRACE(rock->time);
        // Drops the records of earlier draws, so that the loop below judges this step alone.
        backend_->ClearRecords();
        EXPECT_TRUE(DrawRock(*rock));
        const auto& draws = backend_->draws();
        ASSERT_FALSE(draws.empty());
        for (const auto& draw : draws) {
            // Each record carries the states in force at its draw call. That shows the blending
            // during the draw, while the device is asked afterwards whether the states came back.
            const auto& r = draw.state.render;
            if (s.fading) {
                EXPECT_EQ(r[gpu::kRsAlphaBlendEnable], 1u);
                EXPECT_EQ(r[gpu::kRsAlphaTestEnable], 0u);
                EXPECT_EQ(r[gpu::kRsSrcBlend], std::uint32_t(gpu::kBlendSrcAlpha));
                EXPECT_EQ(r[gpu::kRsDestBlend], std::uint32_t(gpu::kBlendInvSrcAlpha));
                EXPECT_EQ(r[gpu::kRsZWriteEnable], 0u);
            } else {
                for (const auto& [state, value] : set) EXPECT_EQ(r[state], value) << state;
            }
        }
        for (const auto& [state, value] : set) {
            std::uint32_t now = 0;
            device->GetRenderState(state, &now);
            EXPECT_EQ(now, value) << state;
        }
        // The fade is written into the mesh's vertex colours, the same alpha for all of them.
        EXPECT_EQ(MeshAlphas(rock->mesh), std::set<std::uint32_t>{s.alpha});
    }
}

TEST_F(CrushTest, AFadedRockReleasesItsModelAndLeaves) {
    AddModel();
    CCrush* rock = efEffect::SpawnCrushRock(kFoot, 1);
    // Copied while the rock lives, because the rock must not be read once it is removed. The pair
    // of pointer and serial identifies it without touching its memory.
    const std::uint64_t serial = rock->serial;
    const std::size_t objects = live_object_count();
    RunTo(2.4);
    EXPECT_TRUE(DrawRock(*rock));
    // The end takes three steps. This update reaches 2.45 s but keeps the rock listed; the draw
    // then finds it finished, releases the model and returns false; the update after that removes
    // the rock.
    UpdateAllEffects(0.05);
    ASSERT_TRUE(effects_alive(rock, serial));
    EXPECT_FALSE(DrawRock(*rock));
    EXPECT_EQ(rock->mesh, nullptr);
    EXPECT_EQ(live_object_count(), objects - 1) << "the last reference went";
    UpdateAllEffects(0.01);
    EXPECT_FALSE(effects_alive(rock, serial));
}

// Without the model each rock ends at its first update; the bursts, flashes
// and tubes play on.
TEST_F(CrushTest, WithoutItsModelARockEndsAtOnceAndTheRestPlaysOn) {
    const float at[3] = {0, 0, 0};
    SpawnCrushCross(at, 12, 0);
    const std::vector<CCrush*> rocks = Listed<CCrush>();
    ASSERT_EQ(rocks.size(), 5u);
    for (const CCrush* rock : rocks) EXPECT_EQ(rock->mesh, nullptr);
    UpdateAllEffects(0);
    EXPECT_TRUE(Listed<CCrush>().empty());
    // Three tubes for each of the five rocks. They are effects of their own in the list, so they
    // outlast the rocks that started them.
    EXPECT_EQ(Listed<CEffectModel>().size(), 15u);
    UpdateAllEffects(0.1);
    EXPECT_EQ(Listed<CEffectModel>().size(), 15u);
    std::size_t columns = 0;
    // Flashes share layer 5 with the bursts. An anchor of 1 in y is what marks a burst's column
    // here and in the tests below.
    for (const CBillboard* b : Particles(5)) columns += b->anchor[1] == 1.0f;
    EXPECT_EQ(columns, 5u);
}

// Size 12; each rock of size k stands k below its cell with the scale (2k,
// 4k, 2k).
TEST_F(CrushTest, TheRockGridsSizeEachRockByItsDistanceFromTheCentre) {
    AddModel();
    struct Case {
        const char* name;
        void (*spawn)(const float*, float);
        std::int32_t radius;
        float cell;    // the cell length
        float centre;  // the centre rock's size in cells
        std::set<std::string> sounds;
    };
    const Case cases[] = {
        {"diamond", SpawnCrushDiamond, 2, 1.2f, 1.5f, {"ef073", "ef803", "ef806", "ef810"}},
        {"field", SpawnCrushField, 3, 1.0f, 2.0f, {"ef073", "ef077", "ef803", "ef806", "ef810"}}};
    const float at[3] = {10, 1, 20};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        c.spawn(at, 12);
        const std::vector<CCrush*> rocks = Listed<CCrush>();
        // The cells with |i| + |j| up to the radius r number 2r(r + 1) + 1: 13 for radius 2 and 25
        // for radius 3.
        ASSERT_EQ(rocks.size(), std::size_t(2 * c.radius * (c.radius + 1) + 1));
        for (const CCrush* rock : rocks) {
            const float x = rock->position[0] - 10, z = rock->position[2] - 20;
            // Neighbouring rocks stand 5 cell lengths apart, 6 units in the diamond and 5 in the
            // field, so the division gives back the whole-numbered column along x and row along z.
            const int j = int(std::lround(x / (5 * c.cell)));
            const int i = int(std::lround(z / (5 * c.cell)));
            EXPECT_LE(std::abs(i) + std::abs(j), c.radius);
            // Each step away from the centre takes off half a cell. The diamond's sizes run from
            // 1.5 x 1.2 = 1.8 down to 0.6, the field's from 2 down to 0.5.
            const float k = (c.centre - 0.5f * float(std::abs(i) + std::abs(j))) * c.cell;
            EXPECT_NEAR(rock->scale[0], 2 * k, 1e-5f);
            EXPECT_NEAR(rock->scale[1], 4 * k, 1e-5f);
            EXPECT_NEAR(rock->position[1], 1 - k, 1e-5f);
            EXPECT_EQ(rock->time, 0);
            EXPECT_NE(rock->mesh, nullptr);
        }
        EXPECT_EQ(Sounds(), c.sounds);
    }
}

// Delay 0.1, size 10: the five rocks all start at -0.1, the bursts of row
// -1 0.02 s before row 0 and row 1 0.02 s after it.
TEST_F(CrushTest, ACrossDelaysItsRocksAlikeAndItsBurstsRowByRow) {
    AddModel();
    const float at[3] = {0, 0, 0};
    SpawnCrushCross(at, 10, 0.1);
    const std::vector<CCrush*> rocks = Listed<CCrush>();
    ASSERT_EQ(rocks.size(), 5u);
    for (const CCrush* rock : rocks) {
        // A delay is held as a negative start time.
        EXPECT_DOUBLE_EQ(rock->time, -0.1);
        const bool centre = rock->position[0] == 0 && rock->position[2] == 0;
        // The centre rock gets 1.5 x 10 / 12 = 1.25 and so a scale of 2.5; the other four get
        // 0.833 and about 1.667.
        const float k = (centre ? 1.5f : 1.0f) * 10 / 12;
        EXPECT_NEAR(rock->scale[0], 2 * k, 1e-5f);
    }
    std::size_t columns = 0;
    for (const CBillboard* b : Particles(5)) {
        if (b->anchor[1] != 1.0f) continue;
        ++columns;
        // Rows lie 5 units apart along z. Row -1 starts at -0.08, row 0 at -0.1 and row 1 at
        // -0.12.
        const double row = std::round(b->position[2] / 5);
        EXPECT_NEAR(b->time, -0.02 * row - 0.1, 1e-12);
    }
    EXPECT_EQ(columns, 5u);
}

TEST_F(CrushTest, TheDispatcherBuildsRocksAndBurstsByNumber) {
    AddModel();
    struct Case {
        std::int32_t id;
        std::size_t rocks;
        std::size_t bursts;
        std::set<std::string> sounds;
    };
    // The rock counts tell the layouts apart: 25 is the field, 13 the diamond, 5 the cross and 1
    // the single rock. Numbers with equal rows, such as 55 and 381, are expected to build the same
    // counts and sounds.
    const Case cases[] = {
        {55, 0, 13, {"ef060", "ef061", "ef073", "ef810"}},
        {381, 0, 13, {"ef060", "ef061", "ef073", "ef810"}},
        {56, 25, 0, {"ef073", "ef077", "ef803", "ef806", "ef810"}},
        {380, 25, 0, {"ef073", "ef077", "ef803", "ef806", "ef810"}},
        {409, 1, 1, {"ef060", "ef061"}},
        {410, 5, 5, {"ef073", "ef803", "ef806", "ef810"}},
        {411, 13, 0, {"ef073", "ef803", "ef806", "ef810"}},
        {545, 0, 2, {}},
        {544, 0, 16, {"ef060", "ef061", "ef073", "ef810"}},
        {582, 0, 48, {"ef060", "ef061", "ef073", "ef810"}},
        {600, 0, 16, {"ef060", "ef061", "ef073", "ef810"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        // The sounds of one number must not count for the next, since the sets are compared
        // exactly.
        g_soundThrottle.clear();
        const float at[3] = {0, 2, 0};
        // These numbers hand back no effect, so what they built has to be found in the list.
        EXPECT_EQ(StartEffect(c.id, at, 12), nullptr);
        EXPECT_EQ(Listed<CCrush>().size(), c.rocks);
        std::size_t bursts = 0;
        for (const CBillboard* b : Particles(5)) bursts += b->anchor[1] == 1.0f;
        EXPECT_EQ(bursts, c.bursts);
        EXPECT_EQ(Sounds(), c.sounds);
    }
}

// Effect 409 at scale 12: a depth-tested burst of size 4.8 and one rock of
// size 1.25 standing that far below the point, holding the model.
// Effect 582 lays 32 bursts twice round the square of 16 points 10 units
// out, 0.016 s apart after 0.04 s, before the ring hit's 16.
TEST_F(CrushTest, TheCircledRingHitLaysItsSquareOfBurstsFirst) {
    const float at[3] = {0, 2, 0};
    StartEffect(582, at, 1);
    std::vector<const CBillboard*> columns;
    for (const CBillboard* b : Particles(5))
        if (b->anchor[1] == 1.0f) columns.push_back(b);
    ASSERT_EQ(columns.size(), 48u);
    // The path starts at (10, 0), goes towards negative z first and follows the square's edge in
    // steps of 5: 80 units round make 16 points.
    const float ring[16][2] = {{10, 0},    {10, -5},  {10, -10}, {5, -10}, {0, -10},  {-5, -10},
                               {-10, -10}, {-10, -5}, {-10, 0},  {-10, 5}, {-10, 10}, {-5, 10},
                               {0, 10},    {5, 10},   {10, 10},  {10, 5}};
    for (std::size_t k = 0; k < 32; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(columns[k]->position[0], ring[k % 16][0]);
        EXPECT_FLOAT_EQ(columns[k]->position[2], ring[k % 16][1]);
        // Burst 0 waits 0.04 s, and burst 16, back on the first point, 0.296 s. Burst 31 waits
        // longest, 0.536 s.
        EXPECT_NEAR(columns[k]->time, -0.016 * double(k) - 0.04, 1e-12);
    }
    EXPECT_FLOAT_EQ(columns[32]->position[0], 5) << "then the ring hit's first cell";
    // The columns are in order of creation, not of start: this one is listed after the 32 but has
    // no delay.
    EXPECT_EQ(columns[32]->time, 0);
}

TEST_F(CrushTest, TheSingleRockNumberStandsItsRockUnderTheBurst) {
    AddModel();
    const float at[3] = {4, 2, -1};
    StartEffect(409, at, 12);
    const std::vector<CCrush*> rocks = Listed<CCrush>();
    ASSERT_EQ(rocks.size(), 1u);
    EXPECT_NE(rocks[0]->mesh, nullptr);
    // The rock's size of 1.25 is taken off the point's height: 2 - 1.25 = 0.75. The scale is 2 and
    // 4 times the size.
    EXPECT_FLOAT_EQ(rocks[0]->position[1], 0.75f);
    EXPECT_FLOAT_EQ(rocks[0]->scale[0], 2.5f);
    EXPECT_FLOAT_EQ(rocks[0]->scale[1], 5.0f);
    const CBillboard* column = nullptr;
    for (const CBillboard* b : Particles(5))
        if (b->anchor[1] == 1.0f) column = b;
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->zEnable, 1);
    EXPECT_FLOAT_EQ(column->halfSize[0], 9.6f);          // 2 x 0.4 s
    EXPECT_FLOAT_EQ(column->sizeChannel.argA[1], 9.6f);  // 0.8 s

    // Driven by the list to its end, it leaves nothing behind.
    const std::size_t objects = live_object_count();
    UpdateAllEffects(0);
    // Sixty frames of 0.05 s make 3 s, more than the 2.45 s a rock lasts. The limit ends the loop
    // if the rock fails to leave, and the check below then reports it.
    for (int frame = 0; frame < 60 && !Listed<CCrush>().empty(); ++frame) {
        UpdateAllEffects(0.05);
        d3d_app->device->BeginScene();
        // The draw belongs to the loop: it is what releases the model at the end, after which the
        // next update can remove the rock.
        for (CCrush* rock : Listed<CCrush>()) rock->Draw();
        d3d_app->device->EndScene();
    }
    EXPECT_TRUE(Listed<CCrush>().empty());
    // One object fewer than before the run: the rock's model.
    EXPECT_EQ(live_object_count(), objects - 1);
}

}  // namespace
