// Object animation on the sample walker: switching sets, sound keys and
// event keys, holding the end of a set, lookup by name and duplicates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/device/d3d_object.h"
#include "graphics/device/model_sounds.h"
#include "graphics/tests/graphics_fixture.h"
#include "tools/x_file_models.h"
#include "vlib/path_table.h"

namespace {

// Counts what the model layer asks of the sound layer; sounds are tokens.
class CountingSounds final : public graphics::model_sounds_i {
public:
    void* create_sound(const char* path) override {
        paths.push_back(path);
        ++live;
        return &token;
    }
    void play_sound(void*) override { ++played; }
    void add_sound_reference(void*) override { ++live; }
    void release_sound(void*) override { --live; }

    // The address of this one token stands for each sound handed out. `live` goes up on create and
    // on an added reference and down on release, so 0 means the references taken were given back.
    int token = 0;
    int live = 0;
    int played = 0;
    std::vector<std::string> paths;
};

struct Events {
    std::vector<std::pair<std::string, std::int32_t>> seen;  // set name, kind
    // The callback receives the key's kind through `data`; a null is recorded as -1 so that it
    // shows up in a comparison instead of crashing.
    static void Record(D3DObject*, const char* set, void* data, void* user) {
        static_cast<Events*>(user)->seen.push_back(
            {set, data ? *static_cast<std::int32_t*>(data) : -1});
    }
};

class D3DObjectAnimationTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(L"");
        // Must be in place before a model is loaded, since loading is what calls create_sound for
        // the sound keys.
        graphics::set_model_sounds(&sounds_);
    }
    void TearDown() override {
        // Unhooked because the model layer holds a plain pointer to a member that dies with the
        // fixture.
        graphics::set_model_sounds(nullptr);
        GraphicsTest::TearDown();
    }

    // The walker with its event block's playback and presence changed.
    D3DObject* Walker(const std::string& events = "\"walk\"; 0; 2; 8,0,10, 20,5,1;;") {
        std::string text = tools::WalkerModelX();
        const std::string block = "\"walk\"; 0; 2; 8,0,10, 20,5,1;;";
        const std::size_t at = text.find(block);
        EXPECT_NE(at, std::string::npos);
        // An empty string removes the whole line that holds the block, from after the previous
        // newline through its own; with no earlier newline, npos + 1 wraps to 0, the start of the
        // text. Otherwise just the values between the braces are replaced.
        if (events.empty()) {
            const std::size_t line = text.rfind('\n', at) + 1;
            text.erase(line, text.find('\n', at) + 1 - line);
        } else {
            text.replace(at, block.size(), events);
        }
        AddFile("mesh\\enemy\\walker.x", std::vector<std::uint8_t>(text.begin(), text.end()));
        D3DObject* object = nullptr;
        EXPECT_EQ(CreateD3DObject("mesh\\enemy\\walker.x", 0, &object), gpu::kOk);
        if (object) {
            object->event_callback = &Events::Record;
            object->event_user = &events_;
        }
        return object;
    }

    static void Run(D3DObject* object, double seconds, double dt = 0.05) {
        // The small margin stops a rounded sum that lands just under `seconds` from adding a step:
        // 0.5 s at 0.05 is ten updates.
        for (double t = 0; t < seconds - 1e-9; t += dt) object->Update(dt);
    }

    static bool TrackEnabled(D3DObject* object, std::uint32_t track) {
        gpu::TrackDesc desc;
        object->controller->GetTrackDesc(track, &desc);
        return desc.enable != 0;
    }

    CountingSounds sounds_;
    Events events_;
};

TEST_F(D3DObjectAnimationTest, SetsAreFoundByNameWhateverTheCase) {
    D3DObject* walker = Walker();
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->FindAnimation("WALK"), 0);
    EXPECT_EQ(walker->FindAnimation("Idle"), 1);
    EXPECT_EQ(walker->FindAnimation("run"), -1);
    EXPECT_DOUBLE_EQ(walker->GetAnimationPeriod(0), 1.0);
    EXPECT_DOUBLE_EQ(walker->GetAnimationPeriod(1), 2.0);
    // A set number that does not exist gives -1.0, which cannot be taken for a real length.
    EXPECT_DOUBLE_EQ(walker->GetAnimationPeriod(5), -1.0);
    ASSERT_EQ(sounds_.paths.size(), 1u);
    // The number in the sound key picks the file: 8,0,10 is tick 8, kind 0 (a sound), sound 10,
    // hence se010.wav.
    EXPECT_TRUE(sounds_.paths[0].ends_with("\\sound\\se010.wav")) << sounds_.paths[0];
    walker->Release();
    EXPECT_EQ(sounds_.live, 0);  // the sound key's reference goes with the object
}

TEST_F(D3DObjectAnimationTest, TheFirstSwitchIsAtOnceAndLaterOnesFadeNoLongerThanTheSet) {
    D3DObject* walker = Walker();
    ASSERT_NE(walker, nullptr);
    ASSERT_EQ(walker->SetAnimation(0, 0.5), gpu::kOk);
    // The first switch starts on track 1 and later ones alternate, so the old set can fade on one
    // track while the new one plays on the other.
    EXPECT_EQ(walker->current_track, 1);
    EXPECT_TRUE(TrackEnabled(walker, 1));
    EXPECT_FALSE(TrackEnabled(walker, 0));
    // Walk (1 s) fades out over at most idle's 2 s, not the 5 asked.
    ASSERT_EQ(walker->SetAnimation(1, 5.0), gpu::kOk);
    EXPECT_EQ(walker->current_track, 0);
    // At 1.9 s the fade is still running, and at 2.1 s it is over. An unclamped fade of 5 s would
    // leave track 1 enabled at the second check.
    Run(walker, 1.9);
    EXPECT_TRUE(TrackEnabled(walker, 1));
    Run(walker, 0.2);
    EXPECT_FALSE(TrackEnabled(walker, 1));
    // Set -1 asks for the current set, here idle with its 2 s.
    EXPECT_DOUBLE_EQ(walker->GetAnimationPeriod(-1), 2.0);
    EXPECT_EQ(walker->SetAnimation(7, 0), gpu::MakeFailure(0x8876086Cu));
    EXPECT_TRUE(Logged("D3DObject::SetAnimation: D3DERR_INVALIDCALL \"walker.x:7\""));
    walker->Release();
}

TEST_F(D3DObjectAnimationTest, KeysPlayTheirSoundOnceAndHandOtherEventsOn) {
    D3DObject* walker = Walker();
    ASSERT_NE(walker, nullptr);
    walker->SetAnimation(0, 0);
    Run(walker, 0.5);  // past the sound key at 8 ticks of 30 a second
    EXPECT_EQ(sounds_.played, 1);
    // Sound keys are handled inside the object and are not passed to the callback.
    EXPECT_TRUE(events_.seen.empty());
    // 0.75 s have now passed, and tick 20 falls at 20/30 = 0.667 s.
    Run(walker, 0.25);  // past the kind-5 event at 20 ticks
    EXPECT_EQ(sounds_.played, 1);
    ASSERT_EQ(events_.seen.size(), 1u);
    EXPECT_EQ(events_.seen[0], (std::pair<std::string, std::int32_t>{"walk", 5}));
    // 1.35 s in total: the second round reaches tick 8 at 1.267 s, but its kind-5 event at 1.667 s
    // is still ahead.
    Run(walker, 0.6);  // the loop comes round: the sound again
    EXPECT_EQ(sounds_.played, 2);
    walker->Release();
}

TEST_F(D3DObjectAnimationTest, SetsHoldTheirEndByTheirListOrTheEndMode) {
    // The first number after the set name is the playback: 1 plays once, 0 loops. A list overrides
    // the end mode, and the end mode counts only when the object has no lists whatever, so the
    // last case loops even though its set has no list of its own.
    const struct {
        const char* what;
        std::string events;
        std::uint32_t end_mode;
        std::int32_t set;
        bool stops;
    } cases[] = {
        {"a play-once list", "\"walk\"; 1; 0;;", 0, 0, true},
        {"a looping list", "\"walk\"; 0; 0;;", 1, 0, false},
        {"no lists at all, end mode 1", "", 1, 0, true},
        {"no lists at all, end mode 0", "", 0, 0, false},
        {"lists for other sets only, end mode 1", "\"walk\"; 1; 0;;", 1, 1, false},
    };
    for (const auto& c : cases) {
        D3DObject* walker = Walker(c.events);
        ASSERT_NE(walker, nullptr) << c.what;
        // The end mode lives in bits of `flags`, so it is shifted into place and added to what
        // loading set there.
        walker->flags |= c.end_mode << kObjectEndModeShift;
        walker->SetAnimation(c.set, 0);
        const double period = walker->GetAnimationPeriod(c.set);
        // Half a second past the end is enough to tell a held set from one that has started again.
        // The first switch plays on track 1, which is why the checks look there.
        Run(walker, period + 0.5);
        EXPECT_EQ(TrackEnabled(walker, 1), !c.stops) << c.what;
        EXPECT_EQ(walker->track_active[1], c.stops ? 0 : 1) << c.what;
        if (c.stops) {
            gpu::TrackDesc desc;
            walker->controller->GetTrackDesc(1, &desc);
            // The held track stops exactly at the period, not at the point the last step would
            // have reached.
            EXPECT_DOUBLE_EQ(desc.position, period) << c.what;
        }
        walker->Release();
    }
}

TEST_F(D3DObjectAnimationTest, ASecondListForASetIsIgnored) {
    // The replacement closes the first block and opens a second one for the same set; the brace
    // left in the original text closes the second.
    std::string two =
        "\"walk\"; 0; 1; 8,0,10;; }\nAnimationEvents again { \"walk\"; 1; 1; 8,0,11;;";
    D3DObject* walker = Walker(two);
    ASSERT_NE(walker, nullptr);
    ASSERT_EQ(walker->event_map->size(), 1u);
    EXPECT_EQ(walker->event_map->at("walk").playback, 0);
    // The ignored list must not keep a reference to its own sound, 11.
    EXPECT_EQ(sounds_.live, 1);
    walker->Release();
    EXPECT_EQ(sounds_.live, 0);
}

TEST_F(D3DObjectAnimationTest, ADuplicatePlaysNothingUntilItsFirstSwitch) {
    D3DObject* walker = Walker();
    ASSERT_NE(walker, nullptr);
    walker->SetAnimation(0, 0);
    Run(walker, 0.1);
    D3DObject* copy = D3DObject::Duplicate(walker);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, walker->name);
    // The copy takes its own reference to the sound, so releasing the original leaves the copy's
    // keys usable.
    EXPECT_EQ(sounds_.live, 2);
    // The original goes first: the copy's keys are its own.
    walker->Release();
    // A full second would pass the sound key at 0.267 s if the copy had inherited the playing set.
    // The original ran for just 0.1 s, so the count is still 0.
    Run(copy, 1.0);
    EXPECT_EQ(sounds_.played, 0);
    ASSERT_EQ(copy->SetAnimation(0, 0.2), gpu::kOk);
    Run(copy, 0.5);
    EXPECT_EQ(sounds_.played, 1);
    copy->Release();
    EXPECT_EQ(sounds_.live, 0);
}

}  // namespace
