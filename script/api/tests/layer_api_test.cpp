// The layer script functions: colour and copied layers, sprites, page
// animation texts, waits, patches, order, removal, captures and links, with
// the arguments in the order scripts give them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/settings_values.h"
#include "core/elapsed_clock.h"
#include "core/process.h"
#include "graphics/sprites/layer.h"
#include "platform/win/folders.h"
#include "scenario/layers/layer_pages.h"
#include "scenario/layers/layer_player.h"
#include "scenario/layers/links.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/tests/sprite_files.h"
#include "script/api/tests/scenario_api_fixture.h"

namespace {

// Colours are packed as alpha, red, green, blue from the high byte down, so both constants are
// fully opaque.
constexpr std::uint32_t kGrey = 0xFF808080u;
constexpr std::uint32_t kRed = 0xFFFF0000u;

// Looks layers up by name for the tests. On the way out it also clears the capture animation,
// which the capture test fills and the base fixture's own list of resets does not name.
class LayerApiTest : public ScenarioApiTest {
protected:
    void TearDown() override {
        scene_capture_animation() = {};
        ScenarioApiTest::TearDown();
    }
    // Use it only for layers the test expects to be there, because the result is dereferenced at
    // once. Checks that a layer is absent go through FindLayerEntry and compare the pointer.
    static scenario_layer_t& Entry(const char* name) {
        scenario_layer_t* entry = FindLayerEntry(name);
        EXPECT_NE(entry, nullptr) << name;
        return *entry;
    }
};

TEST_F(LayerApiTest, ColourLayersTakeTheirDefaultsAndCopiesShareThePicture) {
    // An empty first text asks for a plain colour layer and an empty name means "BG". Each -1
    // picks a default: priority 0 for BG, and the 1280 x 720 design screen for the size.
    ASSERT_TRUE(Run("_layer('', '', 255, 1, 2, 3, -1, -1, -1)"));
    scenario_layer_t& bg = Entry("BG");
    EXPECT_EQ(bg.priority, 0);
    EXPECT_EQ(bg.layer->width, 1280);
    EXPECT_EQ(bg.layer->height, 720);
    EXPECT_EQ(bg.layer->colour, 0xFF010203u);
    // Only the low byte of the alpha counts: 256 + 128 is 0x180, which leaves 0x80 in the colour.
    ASSERT_TRUE(Run("_layer('', 'fg', 256 + 128, 0, 0, 0, -1, 16, 8)"));
    EXPECT_EQ(Entry("fg").priority, 1) << "a named layer's default priority";
    EXPECT_EQ(Entry("fg").layer->width, 16);
    EXPECT_EQ(Entry("fg").layer->colour, 0x80000000u);
    // The layer made last becomes the one that later calls with an empty name refer to.
    EXPECT_EQ(scenario_functions::default_layer_name(), "fg");
    // The zero alpha and colour given here are not used, since the copy takes BG's 0xFF010203. The
    // source is BG even though the default layer is "fg" by now.
    ASSERT_TRUE(Run("_layer('#', 'copy', 0, 0, 0, 0, 4, -1, -1)"));
    EXPECT_EQ(Entry("copy").priority, 4);
    EXPECT_EQ(Entry("copy").layer->colour, 0xFF010203u) << "\"#\" alone copies BG";
}

TEST_F(LayerApiTest, SpritesWithoutNamesAreNumbered) {
    AddSpriteFile(program_, "STAR", {}, {"A"});
    // Both calls leave the name empty and use the same file, yet each gets a layer of its own. The
    // horizontal position is a share of the screen: 0.5 of 1280 is the 640 checked below.
    ASSERT_TRUE(Run("_sprite('star', '', 0.5, 0, 'A', true) _sprite('star', '', 0, 0, '', false)"));
    EXPECT_NE(FindSpriteLayer("sp0000"), nullptr);
    EXPECT_NE(FindSpriteLayer("sp0001"), nullptr);
    EXPECT_EQ(FindSpriteLayer("sp0000")->position[0], 640.0f);
}

TEST_F(LayerApiTest, AnimationTextsBecomeSteps) {
    // The cases below name no layer, so their animations go to the default one, which has to exist
    // first.
    ASSERT_TRUE(Run("_layer('', '', 255, 0, 0, 0, -1, 8, 8)"));
    using step_t = layer_anime_step_t;
    // The pages, the wait bounds (ms) or the names of each step, in order.
    struct Case {
        const char* spec;
        std::vector<std::string> steps;
    };
    // Flattens the steps to short texts so that a failed comparison prints readably. Times are
    // kept in seconds; adding 0.5 before the cast rounds them to whole milliseconds, so 0.2 s
    // becomes "200" even if the product falls just short.
    const auto describe = [](const std::vector<step_t>& steps) {
        std::vector<std::string> out;
        for (const step_t& step : steps) {
            if (step.kind == step_t::kPage) {
                out.push_back("p" + std::to_string(step.page) + "/" +
                              std::to_string(static_cast<int>(step.duration * 1000 + 0.5)));
            } else if (step.kind == step_t::kWait) {
                out.push_back("w" + std::to_string(static_cast<int>(step.min_wait * 1000 + 0.5)) +
                              "-" + std::to_string(static_cast<int>(step.max_wait * 1000 + 0.5)));
            } else {
                std::string names = "a";
                for (const std::string& name : step.names) names += "[" + name + "]";
                out.push_back(names);
            }
        }
        return out;
    };
    // A page range becomes one step per page and may run downwards: "P5-2" gives 5, 4, 3, 2, at
    // 100 ms each as no "s" sets a time. A wait with one number uses it for both bounds, and the
    // unknown "x" adds nothing. Neighbouring "a" lists merge into one step, and a missing closing
    // bracket is accepted.
    const Case cases[] = {
        {"s200p0-3a[idle]", {"p0/200", "p1/200", "p2/200", "p3/200", "a[idle]"}},
        {"P5-2", {"p5/100", "p4/100", "p3/100", "p2/100"}},
        {"w500-1500", {"w500-1500"}},
        {"w500 w x", {"w500-500", "w500-500"}},
        {"a[one,two]a[three", {"a[one][two][three]"}},
    };
    int number = 0;
    for (const Case& c : cases) {
        // Every case needs a fresh name, because a second text under a used name is appended to
        // the first and would spoil the comparison.
        const std::string name = "anime" + std::to_string(number++);
        ASSERT_TRUE(Run("_setanime('" + name + "', '" + c.spec + "', '')"));
        EXPECT_EQ(describe(FindLayer("BG")->animations[name]), c.steps) << c.spec;
    }
    ASSERT_TRUE(Run("_setanime('twice', 'p1', 'BG') _setanime('twice', 'p2', 'BG')"));
    EXPECT_EQ(describe(FindLayer("BG")->animations["twice"]),
              (std::vector<std::string>{"p1/100", "p2/100"}))
        << "a second text extends the animation";
    // An unknown layer raises no error, and the animation does not fall back to the default layer.
    ASSERT_TRUE(Run("_setanime('none', 'p1', 'absent')"));
    // Asked with contains, since indexing the map would itself create the entry.
    EXPECT_FALSE(FindLayer("BG")->animations.contains("none"));
}

TEST_F(LayerApiTest, WaitsQueryLayersOrSetTheScriptsTimedWait) {
    ASSERT_TRUE(
        Run("_layer('', '', 255, 0, 0, 0, -1, 8, 8)"
            "_effect(4, 0, 0, 0, 0, 0, 0, '', 1, 0) _effect(0, 0, 0, 0, 0, 0, 0, '', 0, 0)"));
    // With a layer's name and no time the call only asks about that layer: 2 here, 1 after the
    // skip and 0 for a layer that does not exist.
    EXPECT_EQ(Eval("_wait('BG', 0, false)"), "2");
    ASSERT_TRUE(Run("_skip(2)"));
    EXPECT_EQ(Eval("_wait('BG', 0, false)"), "1") << "skipping ran the fade to its end";
    EXPECT_EQ(Eval("_wait('absent', 0, false)"), "0");
    EXPECT_EQ(scenario_frame_state().script_wait, 0.0) << "a query sets no wait";
    // With an empty name the time is stored as the script's wait instead, and the call returns 0.
    EXPECT_EQ(Eval("_wait('', 0.25, true)"), "0");
    EXPECT_DOUBLE_EQ(scenario_frame_state().script_wait, 0.25);
    // The wait still holds 0.25 from the call above, so the 0 checked next shows that the call
    // overwrites it and does not merely return early.
    settings_values().AdvEffectEnable = 0;
    ASSERT_TRUE(Run("_wait('', 0.25, false)"));
    EXPECT_EQ(scenario_frame_state().script_wait, 0.0) << "no waits with the effects off";

    // The total is zeroed first so that the 1.5 can come from this skip alone.
    replay_state().replaying = true;
    command_duration_total() = 0;
    ASSERT_TRUE(Run("_skip(1.5)"));
    EXPECT_EQ(command_duration_total(), 1.5) << "a replay only counts the skipped time";
}

// Counts the time it is advanced by.
class TimedProcess final : public CProcess {
public:
    // Constructing the object is enough for _skip to find it; the test does no other registration.
    explicit TimedProcess(const char* name) : CProcess(name) {}
    int Update(double dt) override {
        // Summed, so the check holds however many steps a skip is split into.
        advanced += dt;
        return 0;
    }
    double advanced = 0;
};

TEST_F(LayerApiTest, SkipAdvancesTheSceneUnderTheScriptAndItsMenus) {
    TimedProcess field("Field");
    TimedProcess script("Script");
    TimedProcess menu("SystemMenu");
    // The time goes to processes by name: "Field" moves on by the full 0.5, while "Script" and
    // "SystemMenu" are passed over.
    ASSERT_TRUE(Run("_skip(0.5)"));
    EXPECT_EQ(field.advanced, 0.5);
    EXPECT_EQ(script.advanced, 0.0);
    EXPECT_EQ(menu.advanced, 0.0);
}

TEST_F(LayerApiTest, StrictWaitsReportWhetherTheyHadADeadline) {
    scenario_frame_state_t& frame = scenario_frame_state();
    struct Case {
        bool effects;
        const char* call;
        double end;
        int state;
        const char* flag22;
    };
    // A positive time is stored as the end, and the second argument only switches the state
    // between 1 and 0. A negative time, or effects switched off, gives end 0 and state -1, and
    // only then does flag 22 read true.
    const Case cases[] = {
        {true, "_strict_wait(100, true)", 100, 1, "false"},
        {true, "_strict_wait(100, false)", 100, 0, "false"},
        {true, "_strict_wait(-3, true)", 0, -1, "true"},
        {false, "_strict_wait(100, true)", 0, -1, "true"},
    };
    for (const Case& c : cases) {
        settings_values().AdvEffectEnable = c.effects ? 1 : 0;
        ASSERT_TRUE(Run(c.call));
        EXPECT_EQ(frame.voice_wait_end, c.end) << c.call;
        EXPECT_EQ(frame.voice_wait_state, c.state) << c.call;
        EXPECT_EQ(Eval("_GetSystemFlag(22)"), c.flag22) << c.call;
    }
}

TEST_F(LayerApiTest, PatchesTakeTheLayerFirstAndKeepToThePatchLimit) {
    AddFile(CPathTable::Get(path_category::kPicture, "base"),
            Png(std::vector<std::uint32_t>(64, kGrey), 8, 8));
    // Stored in the "visual" folder, though the script asks for plain 'dot'.
    AddFile(CPathTable::Get(path_category::kPicture, "visual\\dot"),
            Png(std::vector<std::uint32_t>(4, kRed), 2, 2));
    ASSERT_EQ(LoadPictureLayer(0, "pic", "base", 5, 1, 1, false), gpu::kOk);
    settings_values().LimitDifferenceCG = 1;
    // With the limit at 1, the patch at x 600 leaves the corner grey and raises no error, while
    // the one at 2,3 is drawn.
    ASSERT_TRUE(Run("_patch('pic', 'dot', 600, 0)"));
    EXPECT_EQ(LayerTexturePixel(*FindLayer("pic"), 0, 0), kGrey);
    ASSERT_TRUE(Run("_patch('pic', 'dot', 2, 3)"));
    EXPECT_EQ(LayerTexturePixel(*FindLayer("pic"), 2, 3), kRed);
    // No guard file may remain once the patch call has returned.
    EXPECT_FALSE(std::filesystem::exists(win::ToHostPath(std::wstring_view(PatchGuardPath()))));
    // 0 reports success and -1 a layer that does not exist.
    EXPECT_EQ(Eval("_preload_animepage('pic', 'dot', 0, 0)"), "0");
    EXPECT_EQ(Eval("_preload_animepage('absent', 'dot', 0, 0)"), "-1");
}

TEST_F(LayerApiTest, LayersAreRenamedOrderedCapturedAndCleared) {
    // Names are matched without regard to case, so 'bg' finds "BG". The default name follows the
    // rename.
    ASSERT_TRUE(Run("_layer('', '', 255, 0, 0, 0, -1, 8, 8) _rename('bg', 'back')"));
    EXPECT_EQ(scenario_functions::default_layer_name(), "back");
    // Only the first call changes anything: -1 keeps the present priority of 7, and an unknown
    // layer is passed over without an error.
    ASSERT_TRUE(Run("_priority('BACK', 7) _priority('back', -1) _priority('absent', 3)"));
    EXPECT_EQ(Entry("back").priority, 7);
    // The stored field is the reverse of the argument: true leaves the exclusion at 0 and false
    // sets it. The empty name means the default layer, "back".
    ASSERT_TRUE(Run("_block_thumbnail('', true)"));
    EXPECT_EQ(Entry("back").calm_test_exclusion, 0);
    ASSERT_TRUE(Run("_block_thumbnail('back', false)"));
    EXPECT_NE(Entry("back").calm_test_exclusion, 0);

    // The old BG is now "back", so the capture makes a new BG. It gets priority 1, not the 0 of a
    // BG made by _layer, and the last argument becomes the animation's period.
    ASSERT_TRUE(Run("_capture('', '', -1, 0.5, 2)"));
    EXPECT_EQ(Entry("BG").priority, 1);
    EXPECT_EQ(scenario_functions::default_layer_name(), "BG");
    EXPECT_EQ(scene_capture_animation().layer, "BG");
    EXPECT_EQ(scene_capture_animation().period, 2.0);

    ASSERT_TRUE(Run("_setbgcolor(1, 2, 3) _clear('back')"));
    EXPECT_EQ(FindLayerEntry("back"), nullptr);
    EXPECT_NE(FindLayerEntry("BG"), nullptr);
    // Without a name every layer goes, and the background returns from the 1, 2, 3 set above to
    // opaque black.
    ASSERT_TRUE(Run("_clear('')"));
    EXPECT_TRUE(scenario_layers().empty());
    EXPECT_EQ(scene_background_colour(), 0xFF000000u);
}

TEST_F(LayerApiTest, LinksAreSetFoundStartedAndAnsweredInAReplay) {
    AddSpriteFile(program_, "BUTTON", {}, {"A", "C"});
    EXPECT_EQ(Eval("_haslink('')"), "false");
    // The texts after the code are states 0, 1, 2 and so on. State 1 is empty, so 'C' is never
    // reached. The link on 'absent' is dropped, which leaves one link in the list.
    ASSERT_TRUE(
        Run("_sprite('button', 'btn', 0, 0, '', false)"
            "_setlink('btn', 3, 'A', '', 'C', '', '') _setlink('absent', 4, '', '', '', '', '')"));
    ASSERT_EQ(link_state().links.size(), 1u);
    EXPECT_EQ(link_state().links[0].code, 3);
    EXPECT_EQ(link_state().links[0].animations, (std::map<std::int32_t, std::string>{{0, "A"}}))
        << "the states end at the first empty text";
    // The empty name asks whether there is any link at all.
    EXPECT_EQ(Eval("_haslink('') and _haslink('BTN') and not _haslink('other')"), "true");

    ASSERT_TRUE(Run("_startlink(true, '', 'btn')"));
    EXPECT_TRUE(link_state().active);
    EXPECT_TRUE(link_state().cancel_allowed);
    EXPECT_EQ(link_state().cancel_link, "btn");
    EXPECT_EQ(link_state().wait_count, 1);
    // Cleared by hand so that the later check on active can tell that a replayed start never
    // switches the links on.
    link_state().wait_count = 0;
    link_state().active = false;

    replay_state().replaying = true;
    // The single record answers the start at once: its 7 goes to the script variable "Code".
    replay_state().records = {{-1, 7}};
    ASSERT_TRUE(Run("_startlink(true, '', '')"));
    EXPECT_EQ(GetScriptVar("Code"), 7);
    EXPECT_EQ(Eval("_haslink('')"), "true") << "a cancelled answer keeps the links";
    EXPECT_FALSE(link_state().active);
    // A second start finds no usable answer in the replay. It logs the error and, unlike the
    // cancelled answer, drops the links.
    ASSERT_TRUE(Run("_startlink(false, '', '')"));
    EXPECT_TRUE(Logged("Script Loading Error. startlink"));
    EXPECT_EQ(Eval("_haslink('')"), "false");
    // Clearing when no link is left must run without an error too.
    ASSERT_TRUE(Run("_clearlink()"));
}

}  // namespace
