// The script functions of music, sounds, voices, the registry and random
// lots: their argument checks, the bounds of the random draws (the widest
// ones included), the lot table, and what the silent replay keeps.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/random_engine.h"
#include "core/registry_values.h"
#include "scenario/messages/backlog.h"
#include "scenario/player/scenario_host.h"
#include "script/api/tests/binding_cases.h"
#include "script/api/tests/scenario_api_fixture.h"

namespace {

using script_api_testing::BindingCases;
using script_api_testing::signature_t;
using script_api_testing::WithoutPosition;

// The 22 functions in registration order, with their parameters.
constexpr signature_t kSoundFunctions[] = {
    {"_playmusic", "nnn"},    {"_stopmusic", ""},     {"_playsound", "ssnn"},
    {"_stopsound", "s"},      {"_fadesound", "snn"},  {"_volume", "nn"},
    {"_getregistry", "s"},    {"_setregistry", "sn"}, {"_random", "nn"},
    {"_frandom", "nn"},       {"_clearlot", ""},      {"_setlot", "nn"},
    {"_totallot", ""},        {"_getlot", ""},        {"_playvoice", "sb"},
    {"_stopvoice", ""},       {"_getvoicetime", "s"}, {"_is_onceplayvoice", "s"},
    {"_getvoicevolume", "s"}, {"_fadevoice", "nn"},   {"_backvoice", "nbbsnsnsnsnsnsnsnsnsnsn"},
    {"_stopbackvoice", "n"},
};

// Keeps the random generator, the replay state and the backlog from passing between tests, and
// offers two helpers that draw many times inside a single Lua expression.
class SoundApiTest : public ScenarioApiTest {
protected:
    void SetUp() override {
        ScenarioApiTest::SetUp();
        saved_random_ = vessik::core::global_random_state();
    }
    void TearDown() override {
        // Undoes the test's draws, so the sequence that later tests see does not depend on which
        // of these ran before.
        vessik::core::global_random_state() = saved_random_;
        // A failed ASSERT leaves a test at once, possibly with the replay still switched on.
        replay_state() = {};
        GetBacklog().ClearBacklog();
        ScenarioApiTest::TearDown();
    }
    // The smallest and largest of `draws` results of `call`, as "low,high".
    std::string Range(const std::string& call, int draws = 400) {
        // The bounds start at plus and minus infinity, so the first draw sets both. The format
        // prints whole numbers without a fraction or exponent, so a die gives "1,6". It would
        // round real draws, for which AllWithin is meant.
        return Eval("(function() local low, high = math.huge, -math.huge for i = 1, " +
                    std::to_string(draws) + " do local v = " + call +
                    " low = math.min(low, v) high = math.max(high, v) end "
                    "return string.format('%.0f,%.0f', low, high) end)()");
    }
    // Whether every one of `draws` results lies in [low, high] (as Lua
    // compares them) and is whole when `whole` is set.
    bool AllWithin(const std::string& call, const std::string& low, const std::string& high,
                   bool whole, int draws = 400) {
        // The bounds are pasted in as Lua text and compared as Lua numbers, so the full 32-bit
        // range needs no conversion in C++. The loop ends at the first draw that breaks a rule.
        return Eval("(function() for i = 1, " + std::to_string(draws) + " do local v = " + call +
                    " if v < " + low + " or v > " + high + (whole ? " or v ~= math.floor(v)" : "") +
                    " then return false end end return true end)()") == "true";
    }

    vessik::core::xorshift128_t saved_random_;
};

TEST_F(SoundApiTest, TwentyTwoFunctionsCheckTheirArgumentsAndChangeNothingOnAnError) {
    EXPECT_EQ(std::size(kSoundFunctions), 22u);
    for (const signature_t& function : kSoundFunctions) {
        EXPECT_EQ(Eval(std::string("type(") + function.name + ")"), "function") << function.name;
        // The message is compared whole once its position is removed, so any extra or missing text
        // fails.
        for (const auto& c : BindingCases(function))
            EXPECT_EQ(WithoutPosition(ErrorOf(c.call)), c.error) << c.call;
    }
    // None of the refused calls may have left a lot, a back voice channel or a music request
    // behind.
    EXPECT_TRUE(lot_table().empty());
    EXPECT_TRUE(back_voice_channels().empty());
    EXPECT_FALSE(recorded_music_request().recorded);
}

TEST_F(SoundApiTest, RandomDrawsStayWithinTheirBoundsUpToTheWidest) {
    struct Case {
        const char* call;
        const char* low;
        const char* high;
    };
    // Two equal bounds n mean 0 to |n| - 1, so 5 gives 0 to 4 and -3 gives 0 to 2; two zeros give
    // 0. Bounds in the wrong order are swapped, and different bounds are both included. The last
    // rows span more values than a signed 32-bit count can hold, up to all 4294967296.
    const Case cases[] = {
        {"_random(5, 5)", "0", "4"},
        {"_random(0, 0)", "0", "0"},
        {"_random(6, 1)", "1", "6"},
        {"_random(-3, -3)", "0", "2"},
        {"_random(-2, 2)", "-2", "2"},
        {"_random(2147483647, 2147483647)", "0", "2147483646"},
        {"_random(-2147483648, -2147483648)", "0", "2147483647"},
        {"_random(-2147483648, 2147483646)", "-2147483648", "2147483646"},
        {"_random(-1, 2147483647)", "-1", "2147483647"},
        {"_random(-2147483648, 2147483647)", "-2147483648", "2147483647"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(AllWithin(c.call, c.low, c.high, /*whole=*/true)) << c.call;
    EXPECT_EQ(Range("_random(0, 0)"), "0,0");
    // Staying within the bounds would also hold for a draw stuck on one value, so both ends must
    // turn up. With 400 draws of six values, missing one by chance is practically impossible.
    EXPECT_EQ(Range("_random(6, 1)"), "1,6") << "every value of a small range comes up";
    // The whole 32-bit range reaches both halves (not only its low bound).
    EXPECT_EQ(Eval("(function() local n, p = false, false for i = 1, 400 do "
                   "local v = _random(-2147483648, 2147483647) "
                   "n = n or v < -1073741824 p = p or v > 1073741824 end return n and p end)()"),
              "true");
}

TEST_F(SoundApiTest, RealDrawsStayWithinTheirBounds) {
    // Two equal bounds n give values between 0 and n, below 0 if n is negative. The limits stop
    // just short of 2, 3 and -2, since those values themselves must not be drawn.
    EXPECT_TRUE(AllWithin("_frandom(2, 2)", "0", "1.9999999", /*whole=*/false));
    EXPECT_TRUE(AllWithin("_frandom(3, 1)", "1", "2.9999999", /*whole=*/false));
    EXPECT_TRUE(AllWithin("_frandom(-2, -2)", "-1.9999999", "0", /*whole=*/false));
    EXPECT_EQ(Eval("_frandom(0, 0)"), "0");
}

TEST_F(SoundApiTest, LotsDrawByWeightPassingOverEmptyWeights) {
    // The weights lay the lots end to end: with 1, 0 and 3, position 0 belongs to 10 and positions
    // 1 to 3 to 30. The lot 20 has no width, and position 4 is past the end and gives -1.
    ASSERT_TRUE(Run("_setlot(10, 1) _setlot(20, 0) _setlot(30, 3)"));
    EXPECT_EQ(Eval("_totallot()"), "4");
    const std::int32_t expected[] = {10, 30, 30, 30};
    for (std::int32_t r = 0; r < 4; ++r) EXPECT_EQ(LotAt(r), expected[r]) << r;
    EXPECT_EQ(LotAt(4), -1);
    EXPECT_TRUE(AllWithin("_getlot()", "10", "30", /*whole=*/true));
    // The range check above would let 20 through, so it is ruled out separately.
    EXPECT_EQ(Eval("(function() for i = 1, 400 do if _getlot() == 20 then return false end end "
                   "return true end)()"),
              "true");
    EXPECT_EQ(lot_table().size(), 3u) << "drawing leaves the table";

    struct Case {
        const char* lots;
        const char* total;
    };
    // A total of zero or less draws nothing and gives -1, even when single weights are positive.
    // Twice 2147483647 is 4294967294, which wraps to -2; 2147483647 + 1 wraps to -2147483648.
    const Case no_lot[] = {
        {"", "0"},
        {"_setlot(5, 0) _setlot(7, -5)", "-5"},
        // The weights wrap in 32 bits instead of overflowing.
        {"_setlot(1, 2147483647) _setlot(2, 2147483647)", "-2"},
        {"_setlot(1, 2147483647) _setlot(2, 1)", "-2147483648"},
    };
    for (const Case& c : no_lot) {
        // Lots pile up from call to call, so each case has to empty the table first.
        ASSERT_TRUE(Run(std::string("_clearlot() ") + c.lots));
        EXPECT_EQ(Eval("_totallot()"), c.total) << c.lots;
        EXPECT_EQ(Eval("_getlot()"), "-1") << c.lots;
    }
}

TEST_F(SoundApiTest, SilentReplayRecordsMusicAndVoicesWithoutPlaying) {
    replay_state().replaying = true;
    ASSERT_TRUE(Run("_playmusic(3, 1, 80)"));
    // Held by reference, so the checks after _volume and _stopmusic see the changed request
    // without fetching it again.
    const music_request_t& request = recorded_music_request();
    EXPECT_TRUE(request.recorded);
    EXPECT_EQ(request.number, 3);
    EXPECT_EQ(request.mode, 1);
    EXPECT_EQ(request.volume, 80);
    EXPECT_EQ(Eval("GetVar('MusicNo')"), "3");
    EXPECT_TRUE(music_path().empty()) << "nothing was asked of the music window";
    // Stopping sets the number back to 0, in the request and in "MusicNo", but leaves the new
    // volume of 40.
    ASSERT_TRUE(Run("_volume(40, 1) _stopmusic()"));
    EXPECT_EQ(request.volume, 40);
    EXPECT_EQ(request.number, 0);
    EXPECT_EQ(Eval("GetVar('MusicNo')"), "0");

    // During the replay the voice counts as played without its file and is noted for the backlog.
    // With the replay off the file is needed, and a missing one gives false.
    EXPECT_EQ(Eval("_playvoice('Fa00001', false)"), "true");
    EXPECT_EQ(GetBacklog().pending().voices, std::vector<std::string>{"Fa00001"});
    replay_state().replaying = false;
    EXPECT_EQ(Eval("_playvoice('Fa00002', true)"), "false") << "no such voice file";
    // Three queries joined into one text: '*', nil and a voice without a file each give 0.
    EXPECT_EQ(Eval("_getvoicetime('*') .. _getvoicetime(nil) .. _getvoicetime('Fa00002')"), "000");
}

TEST_F(SoundApiTest, VoiceQueriesOfTheSpeakerTable) {
    EXPECT_EQ(Eval("_getvoicevolume('Fa00001')"), "100");
    EXPECT_EQ(Eval("_getvoicevolume('')"), "0");
    // An unknown speaker and nil are answered with true as well, not with an error.
    EXPECT_EQ(Eval("_is_onceplayvoice('Fa00001') and _is_onceplayvoice('zz') and "
                   "_is_onceplayvoice(nil)"),
              "true");
    // This test has started no sound or voice, so stopping and fading must cope with having
    // nothing to act on.
    EXPECT_TRUE(Run("_stopvoice() _fadevoice(50, 0.5) _fadesound('none', 50, 1)"));
}

TEST_F(SoundApiTest, BackVoiceChannelsTakeTheirNamedPairs) {
    // The ten name and number pairs that follow the channel and its two flags. The text starts
    // with a comma and closes the call, so it can be appended directly. Pairs with an empty or nil
    // name are passed over, which leaves "a" and "b" as the two candidates.
    const std::string pairs =
        ", 'a', 50, '', 0, 'b', 100, nil, 0, nil, 0, nil, 0, nil, 0, "
        "nil, 0, nil, 0, nil, 0)";
    ASSERT_TRUE(Run("_backvoice(0, true, false" + pairs));
    EXPECT_TRUE(back_voice_channels().empty()) << "channel 0 changes nothing";
    // The flags may be nil as well as false; channel 3 is set up either way.
    ASSERT_TRUE(Run("_backvoice(2, false, false" + pairs + " _backvoice(3, nil, nil" + pairs));
    ASSERT_EQ(back_voice_channels().size(), 2u);
    const auto& candidates = back_voice_channels().at(2).candidates;
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].name, "a");
    EXPECT_EQ(candidates[1].weight, 100);
    // The loop is on although both flags were given as false.
    EXPECT_TRUE(back_voice_channels().at(2).loop);
    // Stopping empties the channel but keeps its entry, which is why it can still be looked up.
    ASSERT_TRUE(Run("_stopbackvoice(3)"));
    EXPECT_TRUE(back_voice_channels().at(3).candidates.empty());
    EXPECT_FALSE(back_voice_channels().at(2).candidates.empty());
    // Here 0 stands for all channels, whereas _backvoice ignores it.
    ASSERT_TRUE(Run("_stopbackvoice(0)"));
    for (const auto& [number, channel] : back_voice_channels()) {
        EXPECT_TRUE(channel.candidates.empty()) << number;
        EXPECT_FALSE(channel.loop) << number;
    }
}

TEST_F(SoundApiTest, RegistryWordsOfSectionMain) {
    // A value that does not exist reads as 0.
    EXPECT_EQ(Eval("_getregistry('ApiTestCount')"), "0");
    ASSERT_TRUE(Run("_setregistry('ApiTestCount', -7)"));
    EXPECT_EQ(Eval("_getregistry('ApiTestCount')"), "-7");
    win::Dword word = 0;
    EXPECT_TRUE(read_registry_dword(L"Main", win::kHkeyCurrentUser, "ApiTestCount", &word));
    // The registry word is unsigned, so -7 is stored as 4294967296 - 7, or 0xFFFFFFF9, and
    // _getregistry turns it back into -7.
    EXPECT_EQ(word, 0xFFFFFFF9u);
    // If the value stayed behind, the first query of the next run would give -7 instead of 0.
    delete_registry_value(win::kHkeyCurrentUser, L"Main", "ApiTestCount");
}

}  // namespace
