// The sample's first fight and the village shop in the real program on an
// X display, with and without a window manager, played as a person plays
// them: the title's "dungeon" clicked, the hero walked by the arrow keys to
// the nearest rat and striking it until it falls, the cave left for the
// camp, and a herb bought at the shop once by keys and once by clicks.
//
// The program draws each floor from the system's random source, so no fixed
// key sequence reaches a rat: the test reads the floor as a developer does,
// through the battle's state dump (the word "log" typed with the Menu key
// held), and walks the shortest way to the nearest rat after each look.
// Screenshots of each step are kept in the test's output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "app/main/tests/battle_dump_view.h"
#include "app/main/tests/desktop_game_area.h"
#include "app/main/tests/desktop_program_fixture.h"
#include "app/main/tests/desktop_session.h"
#include "core/registry_values.h"
#include "platform/win/registry.h"

namespace {

using namespace desktop_session;
using battle_dump_view::BattleView;
using solvenk::testing::ScreenPicture;

// The title's "dungeon" button, and the "effect test" button below it, on
// the design screen.
constexpr DesignRect kDungeonButton{520, 570, 760, 630};
constexpr DesignRect kEffectTestButton{520, 640, 760, 700};
// A bare spot of the title, away from its buttons.
constexpr int kBareX = 160, kBareY = 400;
// The cave rat's unit kind, as the cave's script logs a felled unit.
constexpr const char* kRatFelled = "dungeon: kill 0x01000104";

// The enemies' health summed: a strike that lands lowers it.
int EnemyHealthSum(const BattleView& view) {
    int sum = 0;
    for (const battle_dump_view::Enemy& enemy : view.enemies) sum += enemy.hp;
    return sum;
}

// The shop: its commands at the upper left (the first, "buy", opens the
// wares), the wares' window with a row a ware (the herb second, after the
// wooden sword), each row's count of the ware the party holds, and the
// money box at the upper right, whose first row is the party's money.
constexpr DesignRect kBuyCommand{70, 140, 170, 166};
constexpr DesignRect kWares{356, 130, 824, 424};
constexpr DesignRect kHerbRow{400, 212, 820, 234};
constexpr DesignRect kHerbCount{600, 212, 660, 234};
constexpr DesignRect kMoney{1150, 28, 1240, 52};
// The quantity menu that a ware's row opens beside the wares, two rows
// below their top: a row for each number the money buys, the most first,
// then "close".
constexpr DesignRect kQuantities{810, 224, 896, 474};
constexpr DesignRect kMostQuantity{814, 236, 892, 258};

// The keys of a step in each grid direction (north is up the screen).
constexpr const char* kStepKeys[8] = {"Up",   "Up Right",  "Right", "Down Right",
                                      "Down", "Down Left", "Left",  "Up Left"};

class DesktopFightAndShopTest : public DesktopProgramTest {
protected:
    void WriteSettings() override {
        // The pointer stays where the test puts it: menus do not glide it
        // to their items.
        write_registry_dword(/*value=*/0, L"main", "CursorAutoMove");
    }

    // Calls `send` until `done` holds, again every three seconds while it
    // does not: input that comes while the game does not read it (before
    // its window has the keyboard, or while the battle's turn runs) is
    // dropped.
    template <typename Send, typename Done>
    static bool SendUntil(Send send, Done done) {
        auto next = std::chrono::steady_clock::time_point{};
        return WaitUntil([&] {
            if (done()) return true;
            if (std::chrono::steady_clock::now() >= next) {
                send();
                next = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            }
            return false;
        });
    }
    // Sends the xdotool command `keys` until `done` holds.
    template <typename Done>
    static bool KeysUntil(const std::string& keys, Done done) {
        return SendUntil([&] { XDo(keys); }, done);
    }

    // Types a developers' word with the Menu key held, as the battle reads
    // its words (xdotool's "type" takes the rest of its command as the
    // text, so the key goes up in a command of its own).
    static void TypeWord(const std::string& word) {
        XDo("keydown Menu");
        XDo("type --delay 100 " + word);
        XDo("sleep 0.3 keyup Menu");
    }
    // Types `word` until `done` holds: a word typed while the battle's turn
    // runs is not read.
    template <typename Done>
    static bool WordUntil(const std::string& word, Done done) {
        return SendUntil([&] { TypeWord(word); }, done);
    }

    // A fresh look at the floor: the battle's state dump, asked for until
    // a new one is in the log. A question that a step brought up (the
    // stairs' "next floor?") holds the battle: Escape, on every sixteenth
    // look without a new dump (some seconds), answers it "no". None when no
    // dump came.
    std::optional<BattleView> Look() {
        const std::size_t before = battle_dump_view::DumpCount(LogText());
        int unread = 0;
        if (!WordUntil("log", [&] {
                if (battle_dump_view::DumpCount(LogText()) > before) return true;
                if (++unread % 16 == 0) XDo("key Escape");
                return false;
            }))
            return std::nullopt;
        return battle_dump_view::LatestView(LogText());
    }

    // Holds `keys` (xdotool key names) for `hold` seconds: the battle takes
    // a held key as a step only after a wait of a few frames, long on a
    // slow machine, and walks on while it stays held.
    static void HoldKeys(const std::string& keys, double hold) {
        std::string down, up;
        for (const std::string& key : Words(keys)) {
            down += " keydown " + key;
            up = " keyup " + key + up;
        }
        XDo(down + " sleep " + std::to_string(hold) + up);
    }

    // The region's picture once it differs clearly from `before` in more
    // than `share` of its pixels; empty when it stays.
    ScreenPicture ChangedFrom(const ScreenPicture& before, const DesignRect& region, double share) {
        ScreenPicture now;
        WaitUntil([&] {
            now = area_.Grab(region);
            return ShareClearlyDifferent(before, now) > share;
        });
        return ShareClearlyDifferent(before, now) > share ? now : ScreenPicture{};
    }

    // Whether a menu's cursor bar, blue, lies over the region.
    bool CursorOn(const DesignRect& region) const {
        const ScreenPicture picture = area_.Grab(region);
        std::size_t blue = 0;
        for (std::uint32_t p : picture.pixels)
            blue += (p & 255) > 160 && (p >> 16 & 255) < 110 && (p >> 8 & 255) < 110;
        return !picture.pixels.empty() && blue * 4 > picture.pixels.size();
    }
    bool WaitForCursorOn(const DesignRect& region) {
        return WaitUntil([&] { return CursorOn(region); });
    }

    // Buys the herb in the open shop: `open_wares` opens the wares,
    // `to_herb` brings their cursor to the herb and `buy` buys it. The money
    // box's first row and the herb's count change. The wares close again
    // on Escape.
    template <typename OpenWares, typename ToHerb, typename Buy>
    void BuyAHerb(const std::string& how, OpenWares open_wares, ToHerb to_herb, Buy buy) {
        const ScreenPicture without_wares = area_.Grab(kWares);
        open_wares();
        ASSERT_FALSE(ChangedFrom(without_wares, kWares, 0.2).pixels.empty()) << "no wares";
        Snap(how + "_wares");
        to_herb();
        ASSERT_TRUE(WaitForCursorOn(kHerbCount)) << "the cursor did not come to the herb";
        const ScreenPicture money = area_.Grab(kMoney);
        const ScreenPicture count = area_.Grab(kHerbCount);
        buy();
        EXPECT_FALSE(ChangedFrom(money, kMoney, 0.02).pixels.empty()) << "the money stayed";
        EXPECT_FALSE(ChangedFrom(count, kHerbCount, 0.02).pixels.empty())
            << "the herb's count stayed";
        Snap(how + "_bought");
        // Escape, again while the wares stay: one that comes as the bought
        // ware's quantity menu closes is not read.
        const ScreenPicture bought = area_.Grab(kWares);
        EXPECT_TRUE(KeysUntil("key Escape", [&] {
            return ShareClearlyDifferent(bought, area_.Grab(kWares)) > 0.2;
        })) << "the wares stayed";
    }

    std::string game_;  // the game's top level
};

TEST_P(DesktopFightAndShopTest, TheHeroFellsARatByKeysThenBuysAHerbByKeysAndByClicks) {
    game_ = StartGame(*program_);
    ASSERT_FALSE(game_.empty()) << "the game did not start\n" << LogText() << DescribeWindows();
    ASSERT_TRUE(area_.Find(game_)) << DescribeWindows();
    SCOPED_TRACE(area_.Describe());
    ASSERT_TRUE(WaitUntil([] { return Logged("title: seen opening"); })) << LogText();
    {
        SCOPED_TRACE("a click on the title's dungeon button enters the cave");
        // The title picks the button that glows, which the pointer left by
        // the launcher may have lit: the click comes once the dungeon button
        // glows under the pointer, brighter against the button below it.
        area_.PointerTo(kBareX, kBareY);
        const auto ratio = [&] {
            return static_cast<double>(Brightness(area_.Grab(kDungeonButton))) /
                   static_cast<double>(
                       std::max<std::uint64_t>(1, Brightness(area_.Grab(kEffectTestButton))));
        };
        double away = 0.0;
        int steady = 0;
        ASSERT_TRUE(WaitUntil([&] {
            const double now = ratio();
            steady = std::abs(now - away) < away * 0.02 ? steady + 1 : 0;
            away = now;
            return steady >= 5;
        })) << "the title's buttons did not come to rest";
        area_.PointerTo(kDungeonButton.CentreX(), kDungeonButton.CentreY());
        ASSERT_TRUE(WaitUntil([&] { return ratio() > away * 1.1; })) << "no hover glow";
        area_.Click(kDungeonButton.CentreX(), kDungeonButton.CentreY());
        ASSERT_TRUE(WaitUntil([] { return Logged("title: pick "); })) << LogText();
        ASSERT_TRUE(Logged("title: pick 4")) << LogText();
        ASSERT_TRUE(WaitUntil([] { return Logged("dungeon: enemy count"); })) << LogText();
        // The pointer rests at the game's corner, where no cell it points
        // at is next to the hero.
        area_.PointerTo(8, 8);
    }
    {
        SCOPED_TRACE("the hero walks to the nearest rat and strikes it until it falls");
        FocusGame(game_);
        std::optional<BattleView> view = Look();
        ASSERT_TRUE(view.has_value()) << "no state dump\n" << LogText();
        Snap("cave");
        int strikes = 0;
        bool hurt = false;
        ScreenPicture before_blow;
        // How long a key is held: longer while a key changes nothing (the
        // hero neither moves nor turns and no enemy is hurt: the program read
        // it too rarely), shorter while he walks on past one cell.
        double hold = 0.5;
        // A floor of 64 by 64 cells is walked in far fewer looks.
        for (int look = 0; look < 300 && !Logged(kRatFelled); ++look) {
            const battle_dump_view::Cell was = view->hero;
            const int facing_was = view->facing;
            const int health_was = EnemyHealthSum(*view);
            if (const auto enemy = battle_dump_view::EnemyNextToHero(*view)) {
                hurt = hurt || enemy->hp < enemy->max_hp;
                const int d = battle_dump_view::DirectionOf(view->hero, enemy->cell);
                // Facing it, Return strikes; an arrow towards it turns the
                // hero and strikes.
                before_blow = area_.Grab();
                HoldKeys(view->facing == d ? "Return" : kStepKeys[d], hold);
                ++strikes;
            } else if (const int d = battle_dump_view::FirstStepTowardsAnEnemy(*view); d >= 0) {
                HoldKeys(kStepKeys[d], hold);
            } else if (const int aside = battle_dump_view::StepAside(*view, look); aside >= 0) {
                HoldKeys(kStepKeys[aside], hold);
            } else {
                // Walled in: a strike at the air lets the turn pass.
                HoldKeys("Return", hold);
            }
            if (Logged(kRatFelled)) break;
            view = Look();
            ASSERT_TRUE(view.has_value()) << "no state dump\n" << LogText();
            const int moved =
                std::max(std::abs(view->hero.x - was.x), std::abs(view->hero.y - was.y));
            const bool unchanged =
                moved == 0 && view->facing == facing_was && EnemyHealthSum(*view) == health_was;
            if (unchanged)
                hold = std::min(hold * 1.5, 1.2);
            else if (moved > 1)
                hold = std::max(hold * 0.7, 0.2);
        }
        // What the screen shows when no rat fell, to see what held the strikes.
        if (!Logged(kRatFelled)) Snap("rat_standing");
        ASSERT_TRUE(Logged(kRatFelled)) << "no rat fell in " << strikes << " strikes\n"
                                        << LogText();
        EXPECT_GT(strikes, 0);
        EXPECT_TRUE(hurt || strikes == 1) << "no strike hurt the rat before it fell";
        // The screen moves on from the last blow: the rat's fall and the
        // battle's lines of it (the snapshot keeps what it showed).
        ASSERT_FALSE(before_blow.pixels.empty());
        EXPECT_FALSE(ChangedFrom(before_blow, kWholeGame, 0.002).pixels.empty())
            << "the screen stayed as before the blow";
        Snap("rat_fallen");
    }
    {
        SCOPED_TRACE("the developers' word esc leaves the cave for the camp's shop");
        ASSERT_TRUE(WordUntil("esc", [] { return Logged("dungeon: out of the cave"); }))
            << LogText();
        ASSERT_TRUE(KeysUntil("key 2", [] { return Logged("camp: choice 1"); })) << LogText();
        ASSERT_TRUE(WaitUntil([] { return Logged("camp: opened true"); })) << LogText();
        Snap("shop");
    }
    {
        SCOPED_TRACE("a herb bought by keys");
        // Return on the herb opens the quantity menu with its cursor on
        // one; Return again buys one.
        BuyAHerb(
            "keys", [&] { XDo("key Return"); },
            [&] {
                if (!CursorOn(kHerbCount)) XDo("key Down");
            },
            [&] {
                XDo("key Return");
                XDo("key Return");
            });
    }
    {
        SCOPED_TRACE("a herb bought by clicks");
        // A click on the herb opens the quantity menu, a click on its first
        // row buys the most the money buys.
        BuyAHerb(
            "clicks", [&] { area_.Click(kBuyCommand.CentreX(), kBuyCommand.CentreY()); },
            [&] { area_.PointerTo(kHerbRow.CentreX(), kHerbRow.CentreY()); },
            [&] {
                const ScreenPicture without = area_.Grab(kQuantities);
                area_.Click(kHerbRow.CentreX(), kHerbRow.CentreY());
                ASSERT_FALSE(ChangedFrom(without, kQuantities, 0.2).pixels.empty())
                    << "no quantity menu";
                Snap("clicks_quantities");
                area_.PointerTo(kMostQuantity.CentreX(), kMostQuantity.CentreY());
                ASSERT_TRUE(WaitForCursorOn(kMostQuantity))
                    << "the cursor stayed off the first row";
                area_.Click(kMostQuantity.CentreX(), kMostQuantity.CentreY());
            });
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, DesktopFightAndShopTest,
                         ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Managed" : "Bare";
                         });

}  // namespace
