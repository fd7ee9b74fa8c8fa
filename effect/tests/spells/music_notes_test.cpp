// The music note's cell of the 4 x 4 sheet and its bounce, the row's pick
// of the cell and its place on the near side, and the swirl burst's tubes,
// sparks and swirls with their delays.
#include "effect/spells/music_notes.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"

namespace {

using effect_testing::Listed;
using effect_testing::Particles;

// Spawns notes and swirl bursts, either directly or through CreateEffectById, and reads the fields
// of what then stands in the effect list. No update runs here, so the checks see the values given
// at the spawn: targets sit in the channels' arguments and a delay shows as a negative time. The
// helpers build a request for the note's row, fetch the single note and turn its rectangle back
// into a cell number. Sounds are checked through the shared throttle, which the fixture clears
// around each test.
constexpr float kAt[3] = {1, 2, 3};

class MusicNotesTest : public effect_testing::PinnedEffectTest {
protected:
    MusicNotesTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({1, 6, 1, 8})) {}
    void SetUp() override {
        PinnedEffectTest::SetUp();
        // A sound left over from an earlier test would satisfy the check for ef105 even if the row
        // had played nothing.
        g_soundThrottle.clear();
    }
    void TearDown() override {
        g_soundThrottle.clear();
        PinnedEffectTest::TearDown();
    }
    // A wrong count fails the test but does not stop it. The caller still gets the first note, or
    // null when there is none, and has to check for null before use.
    static CBillboard* OnlyNote() {
        const std::vector<CBillboard*> notes = Particles(2);
        EXPECT_EQ(notes.size(), 1u);
        return notes.empty() ? nullptr : notes[0];
    }
    static EffectRequest Note(float value) {
        EffectRequest request;
        request.id = 616;
        request.position = {1, 2, 3};
        request.scale = 2;
        // The request carries the float as raw bits, so 3.7f travels as 0x406ccccd. A plain
        // conversion would cut it to 3, and -1 has no unsigned value to convert to.
        request.value = std::bit_cast<std::uint32_t>(value);
        return request;
    }
    // The cell whose rectangle the note shows.
    static int Cell(const CBillboard& note) {
        // Left and top edges are counted in quarters, and the added half guards against rounding
        // just below a whole number. A corner at (0.5, 0.25) gives column 2 and row 1, so cell 2 +
        // 4 = 6.
        return static_cast<int>(note.uvRect[0] * 4 + 0.5f) +
               4 * static_cast<int>(note.uvRect[1] * 4 + 0.5f);
    }
};

TEST_F(MusicNotesTest, EachIndexShowsItsCellOfTheSheet) {
    struct Case {
        std::int32_t index;
        std::array<float, 4> uv;
    };
    // The column is the index modulo 4 and the row is the index over 4: 3 ends the first row, 6
    // lies inside the second and 15 is the last cell. Quarters are exact in floats, so the
    // rectangles can be compared for equality.
    for (const Case& c : {Case{0, {0, 0, 0.25f, 0.25f}}, Case{3, {0.75f, 0, 1, 0.25f}},
                          Case{6, {0.5f, 0.25f, 0.75f, 0.5f}}, Case{15, {0.75f, 0.75f, 1, 1}}}) {
        SCOPED_TRACE(c.index);
        reset_effect_list_for_testing();
        SpawnMusicNote(kAt, c.index, 1);
        CBillboard* note = OnlyNote();
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->uvRect, c.uv);
        EXPECT_EQ(note->life, 0.8);
        EXPECT_EQ(note->positionChannel.argA[0], kAt[0]) << "it bounces straight up or down";
        EXPECT_LE(std::abs(note->positionChannel.argA[1] - kAt[1]), 1.0f);
    }
}

TEST_F(MusicNotesTest, TheRowTakesTheWholePartOfTheValueAndANegativeOneAtRandom) {
    CreateEffectById(Note(3.7f));
    CBillboard* note = OnlyNote();
    ASSERT_NE(note, nullptr);
    // 3.7 has to give cell 3; rounding to the nearest would give 4.
    EXPECT_EQ(Cell(*note), 3);
    // On the near side of the position, raised by one to two scales.
    EXPECT_LT(note->position[2], 3.0f);
    // The position has y = 2 and the scale is 2, so the note lies between 4 and 6.
    EXPECT_GE(note->position[1], 2.0f + 2);
    EXPECT_LE(note->position[1], 2.0f + 4);

    std::set<int> cells;
    // Sixty spawns have to show at least five different cells, all from 0 to 11, which are the
    // first three rows of the sheet.
    for (int i = 0; i < 60; ++i) {
        reset_effect_list_for_testing();
        CreateEffectById(Note(-1));
        if (CBillboard* random = OnlyNote()) cells.insert(Cell(*random));
    }
    EXPECT_GT(cells.size(), 4u);
    EXPECT_GE(*cells.begin(), 0);
    EXPECT_LE(*cells.rbegin(), 11);
}

TEST_F(MusicNotesTest, TheBurstMakesFourTubesTwelveSparksAndSixLateSwirls) {
    SpawnSwirlBurst(kAt, 2, 0.1);
    const std::vector<CEffectModel*> tubes = Listed<CEffectModel>();
    ASSERT_EQ(tubes.size(), 4u);
    // Alpha is the top byte. Each tube keeps its red, green and blue up to the top while alpha
    // drops to zero there: 0xff5ac8ff below becomes 0x005ac8ff above.
    const std::uint32_t colours[] = {0xff5ac8ff, 0xff5ac8ff, 0x40ffffff, 0x40ffffff};
    const std::int32_t layers[] = {2, 2, 5, 5};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tubes[i]->param.bottomColour, colours[i]);
        EXPECT_EQ(tubes[i]->param.topColour, colours[i] & 0x00ffffffu);
        EXPECT_EQ(tubes[i]->layer, layers[i]);
        EXPECT_EQ(tubes[i]->cullCCW, layers[i] == 2 ? 0 : 1);
        EXPECT_EQ(tubes[i]->time, -0.1);
    }
    EXPECT_EQ(tubes[0]->scaleChannel.argA[1], 16.0f);
    EXPECT_EQ(tubes[1]->scaleChannel.argA[0], 2.0f);
    std::size_t sparks = 0;
    std::vector<double> swirlStarts;
    for (CBillboard* p : Particles(5)) {
        // Sparks and swirls share layer 5, so only the type tells them apart.
        if (dynamic_cast<CPrimitive*>(p) != nullptr)
            swirlStarts.push_back(p->time);
        else
            ++sparks;
    }
    EXPECT_EQ(sparks, 12u);
    ASSERT_EQ(swirlStarts.size(), 6u);
    // The swirls start one after another, from 0.35 s for the first to 0.08 x 5 + 0.35 = 0.75 s
    // for the last.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(swirlStarts[i], -(0.08 * i + 0.35), 1e-12);
}

TEST_F(MusicNotesTest, TheSwirlRowSoundsAndBurstsAtOnce) {
    EffectRequest request;
    request.id = 713;
    request.position = {1, 2, 3};
    request.scale = 1;
    CreateEffectById(request);
    EXPECT_TRUE(g_soundThrottle.contains("ef105"));
    ASSERT_EQ(Listed<CEffectModel>().size(), 4u);
    EXPECT_EQ(Listed<CEffectModel>()[0]->time, 0);
}

}  // namespace
