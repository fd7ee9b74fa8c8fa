// The script bodies for pictures, layers and effects on the recording
// device: the commands _effect builds and applies, page animation scripts,
// patches under their guard file, preloaded pages and named sprites.
#include "scenario/layers/picture_functions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "app/frame_hooks.h"
#include "app/screen_mode.h"
#include "app/settings_values.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/sprites/layer.h"
#include "platform/win/folders.h"
#include "scenario/layers/layer_command.h"
#include "scenario/layers/layer_pages.h"
#include "scenario/layers/layer_player.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/messages/message_window.h"
#include "scenario/player/scenario_host.h"
#include "scenario/tests/scenario_device_fixture.h"
#include "scenario/tests/sprite_files.h"
#include "vlib/path_table.h"

namespace {

namespace kind = layer_command_kind;
using scenario_functions::effect_arguments_t;

// Runs the picture script functions on a recording device and reads back the layers, textures and
// sprites they leave. A command takes two stages: effect with a kind other than 0 appends it to a
// shared pending list, and effect with kind 0 hands that list to a layer and empties it.
// Animations work alike, as setanime turns text into steps kept on the layer and playanime starts
// them, with AdvanceLayers passing the time. Settings, replay state and message windows are
// reached through global accessors, so what one call sets is seen by later ones.
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kGrey = 0xFF808080u;

class PictureFunctionsTest : public ScenarioDeviceTest {
protected:
    void SetUp() override {
        ScenarioDeviceTest::SetUp();
        // The content is 1280 x 720 with its top at 40. A place is the corner plus a fraction of
        // the size, so q = 0.5 gives 40 + 360 = 400; a top of 0 would hide a missing offset.
        app::content_rect() = {0, 40, 1280, 760};
        AddFile(CPathTable::Get(path_category::kPicture, "base"),
                Png(std::vector<std::uint32_t>(64, kGrey), 8, 8));
        AddFile(CPathTable::Get(path_category::kPicture, "visual\\dot"),
                Png(std::vector<std::uint32_t>(4, kRed), 2, 2));
    }
    // Returns the newest pending command and empties the list, so that nothing is left over for a
    // later kind 0 call to apply.
    static layer_command_t Built(effect_arguments_t arguments) {
        scenario_functions::effect(arguments);
        layer_command_t command = scenario_functions::pending_layer_commands().back();
        scenario_functions::pending_layer_commands().clear();
        return command;
    }
    // The check is EXPECT because the ASSERT macros return without a value, which a function
    // returning a reference does not allow.
    CLayer& BaseLayer() {
        EXPECT_EQ(LoadPictureLayer(0, "pic", "base", 5, 1, 1, false), gpu::kOk);
        return *FindLayer("pic");
    }
};

TEST_F(PictureFunctionsTest, EffectCommandsTakeTheirValuesByKind) {
    struct Case {
        effect_arguments_t in;
        std::int32_t integer = 0;  // for integer kinds
        float real = 0;            // for real kinds
        bool is_integer = false;
    };
    // Integer kinds cut off the fraction: 0.5 * 255 = 127.5 gives 127, and 13.9 gives 13. Rotation
    // counts in turns (0.25 * 360 = 90) and moves in content widths (0.5 * 1280 = 640). A colour
    // part keeps its low byte, so red 0x112 becomes 0x12.
    const Case cases[] = {
        {{.kind = kind::kAlpha, .p = 0.5}, 127, 0, true},
        {{.kind = kind::kRotate, .p = 0.25}, 0, 90.0f, false},
        {{.kind = kind::kMove, .p = 0.5, .q = 0.5}, 0, 640.0f, false},
        {{.kind = kind::kMoveBy, .p = -0.25}, 0, -320.0f, false},
        {{.kind = kind::kPriority, .p = 13.9}, 13, 0, true},
        {{.kind = kind::kColour, .alpha = 128, .red = 0x112, .green = 0x34, .blue = 0x56},
         static_cast<std::int32_t>(0x80123456u),
         0,
         true},
    };
    for (const Case& c : cases) {
        const layer_command_t command = Built(c.in);
        EXPECT_EQ(command.kind, c.in.kind);
        if (c.is_integer) {
            EXPECT_EQ(command.a.integer, c.integer) << c.in.kind;
        } else {
            EXPECT_EQ(command.a.real, c.real) << c.in.kind;
        }
    }
    EXPECT_EQ(Built({.kind = kind::kMove, .q = 0.5}).b.real, 400.0f) << "the content's top";
    EXPECT_EQ(Built({.kind = kind::kAlpha, .p = 1e300}).a.integer, 2147483647)
        << "a number beyond the range is limited, not undefined";
}

TEST_F(PictureFunctionsTest, EffectTimesAndEases) {
    // A time or ease of 1000 stands for "not given": the duration is 0, not 1000, and the ease
    // falls back to 0.
    const layer_command_t none = Built({.kind = kind::kAlpha, .time = 1000, .ease = 1000});
    EXPECT_EQ(none.duration, 0);
    EXPECT_EQ(none.flags, layer_command_t::kActive);
    EXPECT_EQ(none.ease, 0);
    // The sign of the time decides about waiting: -0.5 lasts 0.5 without kWait, while the positive
    // 0.5 further down sets it.
    const layer_command_t free = Built({.kind = kind::kAlpha, .time = -0.5, .ease = 2});
    EXPECT_EQ(free.duration, 0.5);
    EXPECT_EQ(free.flags, layer_command_t::kActive);
    EXPECT_EQ(free.ease, 2);
    EXPECT_EQ(Built({.kind = kind::kAlpha, .time = 0.5}).flags,
              layer_command_t::kActive | layer_command_t::kWait);
    EXPECT_EQ(command_duration_total(), 0) << "only the replay counts the script's durations";
    // From here durations are added up. The two commands of 0.5 built earlier stay uncounted, so
    // the total is exactly 2.0.
    replay_state().replaying = true;
    Built({.kind = kind::kAlpha, .time = 2.0});
    EXPECT_EQ(command_duration_total(), 2.0);
    settings_values().AdvEffectEnable = 0;
    EXPECT_EQ(Built({.kind = kind::kAlpha, .time = 2.0}).duration, 0);
}

TEST_F(PictureFunctionsTest, EffectKindZeroHandsThePendingCommandsToTheLayer) {
    CLayer& layer = BaseLayer();
    // Time 1000 gives duration 0, so alpha 0 takes hold within the kind 0 call, without
    // AdvanceLayers.
    scenario_functions::effect({.kind = kind::kAlpha, .p = 0.0, .time = 1000});
    // The start of a name is enough here: "pi" reaches "pic".
    scenario_functions::effect({.kind = 0, .text = "pi"});
    EXPECT_EQ(layer.colour >> 24, 0u) << "applied and run at once";
    EXPECT_TRUE(scenario_functions::pending_layer_commands().empty());

    scenario_functions::effect({.kind = kind::kRemove, .time = 1000});
    // The removal is thrown away along with the list; if it stayed pending, the next kind 0 call
    // would run it on the layer named there.
    scenario_functions::effect({.kind = 0, .text = "absent"});
    EXPECT_TRUE(scenario_functions::pending_layer_commands().empty()) << "emptied in any case";
    EXPECT_NE(FindLayer("pic"), nullptr);

    scenario_functions::effect({.kind = kind::kRemove, .time = 1000});
    // The reference taken at the top of the test must not be used after this call, since the
    // layer's entry is gone.
    scenario_functions::effect({.kind = 0, .text = "pic"});
    EXPECT_EQ(FindLayer("pic"), nullptr) << "a removal removes the entry";
}

TEST_F(PictureFunctionsTest, AnimationScriptsBecomeSteps) {
    CLayer& layer = BaseLayer();
    // p lists pages, s sets the time in milliseconds of the pages after it, and w waits between
    // two bounds. Pages 1 to 4 have the 0.1 that holds before an s, s50 gives 0.05 to pages 3, 2
    // and 1, and the wait lies between 0.5 and 1.5.
    scenario_functions::setanime("p1-4s50p3-1w500-1500", "walk", "pic");
    std::vector<std::pair<std::int32_t, double>> pages;
    const std::vector<layer_anime_step_t>& walk = layer.animations["walk"];
    for (const layer_anime_step_t& step : walk)
        if (step.kind == layer_anime_step_t::kPage) pages.emplace_back(step.page, step.duration);
    EXPECT_EQ(pages, (std::vector<std::pair<std::int32_t, double>>{
                         {1, 0.1}, {2, 0.1}, {3, 0.1}, {4, 0.1}, {3, 0.05}, {2, 0.05}, {1, 0.05}}));
    // Seven pages and one wait: s50 adds no step of its own.
    ASSERT_EQ(walk.size(), 8u);
    EXPECT_EQ(walk.back().kind, layer_anime_step_t::kWait);
    EXPECT_EQ(walk.back().min_wait, 0.5);
    EXPECT_EQ(walk.back().max_wait, 1.5);
    EXPECT_EQ(walk.back().duration, 1.0);

    // A bracketed list becomes one step holding its names, so this gives three steps: two names, a
    // page, one name.
    scenario_functions::setanime("A[se1,se2]p1a[se3]", "talk", "pic");
    const std::vector<layer_anime_step_t>& talk = layer.animations["talk"];
    ASSERT_EQ(talk.size(), 3u);
    EXPECT_EQ(talk[0].names, (std::vector<std::string>{"se1", "se2"}));
    EXPECT_EQ(talk[1].kind, layer_anime_step_t::kPage);
    EXPECT_EQ(talk[2].names, (std::vector<std::string>{"se3"}));

    // Page 0 comes first and the range adds 4096 more, hence 4097. Without the limit this short
    // text would ask for two billion steps.
    scenario_functions::setanime("p0-2000000000", "endless", "pic");
    EXPECT_EQ(layer.animations["endless"].size(), 4097u) << "a range adds 4096 pages at most";

    // "-m" in place of a number runs on from the last page; a wait without a
    // lower bound keeps the previous one, a bare "w" the whole range.
    scenario_functions::setanime("p2,-4,6-5w200-400w-900w", "dash", "pic");
    std::vector<std::int32_t> dash_pages;
    std::vector<std::pair<double, double>> waits;
    for (const layer_anime_step_t& step : layer.animations["dash"]) {
        if (step.kind == layer_anime_step_t::kPage) dash_pages.push_back(step.page);
        if (step.kind == layer_anime_step_t::kWait)
            waits.emplace_back(step.min_wait, step.max_wait);
    }
    EXPECT_EQ(dash_pages, (std::vector<std::int32_t>{2, 3, 4, 6, 5}));
    // "w-900" keeps the lower bound 0.2 of w200-400 and sets the upper one to 0.9; the bare w
    // repeats both.
    EXPECT_EQ(waits, (std::vector<std::pair<double, double>>{{0.2, 0.4}, {0.2, 0.9}, {0.2, 0.9}}));
}

TEST_F(PictureFunctionsTest, PatchWritesThePictureUnderAGuardFileThatGoesAfterwards) {
    CLayer& layer = BaseLayer();
    const std::filesystem::path guard = win::ToHostPath(std::wstring_view(PatchGuardPath()));
    {
        // The guard file exists as long as this object, so the block has to end before its absence
        // can be checked.
        patch_guard_t held;
        ASSERT_TRUE(std::filesystem::exists(guard));
        EXPECT_EQ(std::filesystem::file_size(guard), 4u);
    }
    EXPECT_FALSE(std::filesystem::exists(guard));
    // The 2 x 2 dot has its top left corner at (2, 3) and covers columns 2 and 3, so column 1 must
    // stay grey.
    scenario_functions::patch("dot", "pic", 2, 3);
    EXPECT_EQ(LayerTexturePixel(layer, 2, 3), kRed);
    EXPECT_EQ(LayerTexturePixel(layer, 1, 3), kGrey);
    EXPECT_FALSE(std::filesystem::exists(guard));
    settings_values().LimitDifferenceCG = 1;
    scenario_functions::patch("dot", "pic", 5, 512);
    EXPECT_EQ(LayerTexturePixel(layer, 5, 5), kGrey) << "the setting skips patches from 512 on";
}

TEST_F(PictureFunctionsTest, PreloadedPagesPlayAsAnAnimation) {
    CLayer& layer = BaseLayer();
    // The result is the page number, counted from 0 in loading order, or -1 when there is no such
    // layer. The p in an animation script refers to these numbers.
    EXPECT_EQ(scenario_functions::preload_animepage("dot", "pic", 0, 0), 0);
    EXPECT_EQ(scenario_functions::preload_animepage("dot", "pic", 6, 6), 1);
    EXPECT_EQ(scenario_functions::preload_animepage("dot", "absent", 0, 0), -1);
    EXPECT_EQ(LayerTexturePixel(layer, 6, 6), kGrey) << "preloading shows nothing yet";
    // With 0.1 for each page, page 0 shows its dot at time 0.05, and at 0.15 page 1 has added the
    // one at (6, 6).
    scenario_functions::setanime("s100p0,1", "blink", "pic");
    scenario_functions::playanime("blink", "pic");
    AdvanceLayers(0.05);
    EXPECT_EQ(LayerTexturePixel(layer, 0, 0), kRed);
    EXPECT_EQ(LayerTexturePixel(layer, 6, 6), kGrey);
    AdvanceLayers(0.1);
    EXPECT_EQ(LayerTexturePixel(layer, 6, 6), kRed);
    scenario_functions::apply_animepage(7, "pic");  // outside the pages: nothing
}

TEST_F(PictureFunctionsTest, SpritesWithoutNamesAreNumberedAndPlaced) {
    AddSpriteFile(program_, "STAR", {}, {"A"});
    // An empty name gets the next number, sp0000 and then sp0001. The place is a fraction of the
    // content: 0.5 * 1280 = 640 across, and 0 down is its top, 40.
    scenario_functions::sprite("", "star", 0.5, 0.0, "A", true);
    scenario_functions::sprite("", "star", 0.0, 0.5, "", false);
    EXPECT_EQ(scenario_functions::default_layer_name(), "sp0001");
    CSprite* first = FindSpriteLayer("sp0000");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->position[0], 640.0f);
    EXPECT_EQ(first->position[1], 40.0f);
    EXPECT_NE(first->play_flags & ISprite::kLoop, 0u);
    EXPECT_NE(first->play_flags & ISprite::kVisible, 0u) << "a sprite with a motion shows";
    ASSERT_NE(FindSpriteLayer("sp0001"), nullptr);
    EXPECT_EQ(FindSpriteLayer("sp0001")->position[1], 400.0f);
    scenario_functions::sprite("gone", "missing", 0, 0, "", false);
    EXPECT_EQ(scenario_functions::default_layer_name(), "gone") << "named even when it failed";
}

TEST_F(PictureFunctionsTest, FrameLaysBothWindowsOutAgainUnlessTheNamesAreTheSame) {
    // Gives both windows points that differ from the reset ones, so that a reset by frame can be
    // seen.
    const auto laid_out = [] {
        for (const int index : {0, 1}) {
            message_window(index).text = {10, 600};
            message_window(index).frame_plane = {5, 5};
        }
    };
    const auto reset = [](int index) {
        return message_window(index).text == message_point_t{} &&
               message_window(index).frame_plane == message_point_t{-1, -1};
    };
    laid_out();
    scenario_functions::frame("frame2", "back2", /*force=*/false);
    EXPECT_EQ(message_window(0).frame_name, "frame2");
    EXPECT_EQ(message_window(0).background_name, "back2");
    EXPECT_TRUE(reset(0) && reset(1));
    laid_out();
    scenario_functions::frame("frame2", "back2", /*force=*/false);
    EXPECT_FALSE(reset(0) || reset(1)) << "the same names change nothing";
    scenario_functions::frame("frame2", "back2", /*force=*/true);
    EXPECT_TRUE(reset(0) && reset(1));
    // The windows outlive the test, so the names set here would otherwise reach later tests.
    reset_message_windows_for_testing();
}

}  // namespace
