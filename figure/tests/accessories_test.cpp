/*
 * Tests how accessories and loci follow a figure's motions. The fixture supplies a model file, a
 * small figure definition and a recording part with known frame positions, so shown state and
 * locus ends can be checked as plain numbers. Time passes only through Advance(), which triggers
 * the definition's timed events; prepare() then settles whether an accessory is shown. Requests
 * and loci are tied to the playing motion, so several checks depend on what was played before
 * them.
 */
#include "figure/accessories.h"

#include <gtest/gtest.h>

#include "fake_locater.h"
#include "figure/figure.h"
#include "figure/locus.h"
#include "figure/model_part.h"
#include "figure/tests/figure_test_support.h"
#include "graphics/field/field_model.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "tools/x_file_models.h"

namespace figure_testing {
namespace {

class AccessoryTest : public FigureTest {
protected:
    void SetUp() override {
        FigureTest::SetUp();
        const std::string text = tools::WalkerModelX();  // frames Walker, Hips, LeftLeg, RightLeg
        AddFile("mesh\\walker.x", std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    // A figure in `scene_` over a recording part with frames "hand", "tip"
    // and "hilt" and the motion "SWING".
    std::shared_ptr<puppet::implement_t> Swinger() {
        // Numbers in ".a" and ".r" index the ".l" list: slot 0 is anchored at "hand", and the
        // figure's own locus runs from "Hips" to "LeftLeg" with orientation 1. In "SWING", event 4
        // asks for slot 0 at time 0, the first event 6 begins the figure's locus at 0, and the
        // second begins one on slot 0 at 0.5 with 90 steps. "STILL" has no events of this kind.
        WritePuppet(R"({"E": {".EFFECT_1": {
            ".l": ["hand", "Hips", "LeftLeg"], ".a": [0], ".r": [1, 2, "trail", 1],
            "SWING": {".A": [[9, 1.0, "SWING"]],
                      ".E": [[4, 0.0, 0], [6, 0.0, -1, 0.25], [6, 0.5, 0, 1.0, 4294967295, 1.0, 20, 0.5, 20, 0.5, 1.0, 90]]},
            "STILL": {".A": [[9, 1.0, "STILL"]]}}}})");
        auto part = std::make_unique<recording_part_t>();
        part->lengths = {{"SWING", 1.0}, {"STILL", 1.0}};
        // The frames differ in position, so a locus end taken from the wrong frame shows up in the
        // checks.
        part->frames = {{"hand", {1, 0, 0}}, {"Hips", {0, 1, 0}}, {"LeftLeg", {0, 2, 0}}};
        return std::make_shared<puppet::implement_t>(&scene_, 1, 1.0f, std::move(part));
    }
    static void Advance(puppet::implement_t& figure, double dt) {
        vessik::advance_info_t info;
        info.advancing = true;
        info.dt = dt;
        figure.advance(info);
    }
    // Null for a slot out of range, an empty slot and a slot holding another type, so tests can
    // use it for "nothing attached".
    static puppet::accessory_t* Accessory(puppet::implement_t& figure, std::size_t slot) {
        if (slot >= figure.accessories.size()) return nullptr;
        return dynamic_cast<puppet::accessory_t*>(figure.accessories[slot].get());
    }

    // Figures are given its plain address; as a fixture member it outlives those local to a test.
    vessik::core::scene_3d_t scene_;
};

// The accessory must not keep its requests alive: the test drops its own pointers and expects the
// accessory to disappear. Being shown and being drawn are separate, since the drawn flag needs a
// follow() first and then another prepare().
TEST_F(AccessoryTest, AnAccessoryIsShownOnlyWhileALiveRequestAndTheFigureAre) {
    auto at = std::make_shared<gpu::Vector3>(gpu::Vector3{3, 4, 5});
    puppet::accessory_t accessory(0, "walker", "hand", locater_at(at),
                                  puppet::load_figure_model("walker", 0));
    ASSERT_NE(accessory.model(), nullptr);
    accessory.prepare(255);
    EXPECT_FALSE(accessory.shown()) << "nothing asked for it";
    auto first = std::make_shared<int>(1);
    auto second = std::make_shared<int>(1);
    accessory.add_request(first);
    accessory.add_request(second);
    accessory.prepare(255);
    EXPECT_TRUE(accessory.shown());
    EXPECT_EQ(accessory.model()->flags & kModelDrawn, 0u) << "not drawn before it is placed";
    accessory.follow();
    EXPECT_TRUE(accessory.placed());
    EXPECT_EQ(accessory.model()->world(3, 0), 3.0f) << "on its frame";
    accessory.prepare(255);
    EXPECT_NE(accessory.model()->flags & kModelDrawn, 0u);

    struct Case {
        bool keep_first, keep_second;
        std::int32_t alpha;
        bool shown;
    } cases[] = {
        {true, false, 255, true},    // the newest expired, an older one lives
        {true, false, 0, false},     // the figure is invisible
        {false, false, 255, false},  // only expired requests
    };
    // The cases build on each other. The second request is dropped in the first case and stays
    // gone, so the last case, which drops the first, leaves none alive.
    for (const Case& c : cases) {
        if (!c.keep_first) first.reset();
        if (!c.keep_second) second.reset();
        accessory.prepare(c.alpha);
        EXPECT_EQ(accessory.shown(), c.shown) << c.keep_first << c.keep_second << c.alpha;
        EXPECT_EQ((accessory.model()->flags & kModelDrawn) != 0, c.shown);
    }
}

TEST_F(AccessoryTest, SlotsAttachAtTheirAnchorFrameOrEmpty) {
    auto figure = Swinger();
    struct Case {
        std::int32_t index;
        std::string model;
        bool attached;
    } cases[] = {
        {0, "walker", true},
        {1, "walker", false},  // no anchor for slot 1
        {0, "", false},        // no model name empties the slot
        {-1, "walker", false},
    };
    for (const Case& c : cases) {
        puppet::attach_accessory(*figure, c.index, c.model);
        if (c.index >= 0) {
            puppet::accessory_t* slot = Accessory(*figure, std::size_t(c.index));
            EXPECT_EQ(slot != nullptr, c.attached) << c.index << " " << c.model;
            if (slot != nullptr) {
                EXPECT_EQ(slot->source(), c.model);
                EXPECT_NE(slot->model(), nullptr);
            }
        }
        // Checked after every case, so that a call for slot 0 or for -1 cannot fill slot 1
        // unnoticed.
        EXPECT_EQ(Accessory(*figure, 1), nullptr);
    }
    // The empty name above cleared slot 0, so it is filled again; otherwise the release would
    // prove nothing.
    puppet::attach_accessory(*figure, 0, "walker");
    puppet::release_accessory(*figure, 0);
    EXPECT_EQ(Accessory(*figure, 0), nullptr);
}

TEST_F(AccessoryTest, MotionsShowAccessoriesAndBeginLociFromFiguresAndAccessories) {
    AddFile("bmp\\TRAIL.png", Png(std::vector<std::uint32_t>(16, 0xFFFFFFFFu), 4, 4));
    auto figure = Swinger();
    puppet::attach_accessory(*figure, 0, "walker");
    figure->play("SWING", -1, 0.0);
    // Far enough to pass the events at 0 but not the one at 0.5.
    Advance(*figure, 0.25);
    ASSERT_EQ(figure->loci.size(), 1u) << "the figure's own locus begins at 0";
    auto* own = dynamic_cast<puppet::locus_t*>(figure->loci.front().get());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->mode(), 1) << "the figure's definition gives the orientation";
    EXPECT_EQ(own->repeat(), 1.0f);
    ASSERT_FALSE(own->coloured().empty());
    // The first two vertices are the two ends of the locus, Hips at height 1 and LeftLeg at height
    // 2.
    EXPECT_EQ(own->coloured()[0].position.y, 1.0f) << "from the part's Hips frame";
    EXPECT_EQ(own->coloured()[1].position.y, 2.0f) << "to its LeftLeg frame";
    EXPECT_EQ(figure->player->record().locus.lock().get(), own);
    EXPECT_EQ(scene_.nodes().size(), 1u) << "the locus draws in the figure's scene";

    figure->render(vessik::render::layer_record_t{});  // prepares nothing; only draws
    figure->prepare(nullptr);
    EXPECT_TRUE(Accessory(*figure, 0)->shown()) << "the motion asked for it";

    // Brings the time to 0.55, past the event at 0.5. The first locus stays in the list, while the
    // player's record moves on to the new one.
    Advance(*figure, 0.3);
    ASSERT_EQ(figure->loci.size(), 2u) << "the accessory's locus begins at 0.5";
    auto* second = dynamic_cast<puppet::locus_t*>(figure->loci.back().get());
    EXPECT_EQ(second->steps(), 90u);
    EXPECT_EQ(figure->player->record().locus.lock().get(), second) << "the newer one is fed";

    // "STILL" never asks for slot 0, so once "SWING" is replaced no live request is left.
    figure->play("STILL", -1, 0.0);
    figure->prepare(nullptr);
    EXPECT_FALSE(Accessory(*figure, 0)->shown()) << "its request went with the motion";
}

TEST_F(AccessoryTest, NoLocusWithoutAPlayingMotionOrADefinition) {
    auto figure = Swinger();
    auto param = std::make_shared<const puppet::locus_param_t>();
    // Valid parameters but no motion; the next call has a motion but no parameters, so each
    // refusal is tested alone.
    puppet::begin_locus(*figure, -1, param);
    EXPECT_TRUE(figure->loci.empty()) << "nothing plays";
    figure->play("STILL", -1, 0.0);
    puppet::begin_locus(*figure, -1, nullptr);
    EXPECT_TRUE(figure->loci.empty()) << "no parameters";
    // Slot 3 holds no accessory. The locus is still created, but with no ends to read it records
    // no samples.
    puppet::begin_locus(*figure, 3, param);
    ASSERT_EQ(figure->loci.size(), 1u) << "an empty slot gives a locus without ends";
    auto* locus = dynamic_cast<puppet::locus_t*>(figure->loci.front().get());
    locus->sample(0.1);
    EXPECT_TRUE(locus->samples().empty());
}

TEST_F(AccessoryTest, KeepAliveHoldsThePartsAccessoryModels) {
    auto figure = Swinger();
    puppet::attach_accessory(*figure, 0, "walker");
    std::vector<std::shared_ptr<void>> kept;
    puppet::keep_alive(*figure, kept);
    // The single entry is the accessory's model, as the recording part adds none of its own.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].get(), Accessory(*figure, 0)->model());
    // Fetched before the release, because the slot can no longer be asked afterwards. A count of 1
    // then means that the accessory gave up its reference and the list kept its own.
    CModel* model = Accessory(*figure, 0)->model();
    puppet::release_accessory(*figure, 0);
    EXPECT_EQ(model->references, 1) << "the kept reference holds the model";
}

}  // namespace
}  // namespace figure_testing
