// The hero's growth in the sample cave as a player meets it: his skills
// from the camp menu's skill row play their effects on the rats, two rats
// felled on the first floor raise him a level with its notice, a rat's venom
// poisons him and the remedy cures it, and his first capture attempt at an
// imp (the sample imp's attempt limit) makes it the imp valet.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "app/main/tests/battle_menu_program_fixture.h"
#include "battle/acts/act_builder.h"
#include "battle/driver/battle_main.h"
#include "battle/logic/logic_cells.h"
#include "battle/logic/skill_use.h"
#include "battle/logic/unit_turn.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/unit_creation.h"
#include "battle/units/unit_object.h"
#include "camp/actions/skill_menus.h"
#include "camp/core/camp_process.h"
#include "camp/lists/itemlike_menu.h"
#include "camp/menus/command_menu.h"
#include "camp/nodes/menu_stack.h"
#include "data/items/item.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/records/valet_records.h"
#include "data/save/data_store.h"
#include "data/save/game_data_reset.h"
#include "data/save/script_vars.h"
#include "effect/engine/effect_list.h"
#include "effect/toolkit/lightning.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"

namespace {

namespace battle = vessik::battle;
namespace camp = vessik::camp;
namespace data = vessik::data;

constexpr std::int32_t kHero = 0x01000001;
constexpr std::int32_t kCaveRat = 0x01000104;
constexpr std::int32_t kImp = 0x01000160;
constexpr std::int32_t kImpValet = 0x01000161;
constexpr std::int32_t kStrike = 0x10000004;
constexpr std::int32_t kBlast = 0x10000005;
constexpr std::int32_t kMendingLight = 0x10000021;
constexpr std::int32_t kVenomBite = 0x10000023;
constexpr std::int32_t kCapture = 0x10000062;
constexpr std::int32_t kRemedy = 0x02000103;
constexpr std::int32_t kPoison = 0x24000001;

class SamplePartyGrowthTest : public solvenk::testing::BattleMenuProgramTest {
protected:
    static std::shared_ptr<battle::unit::unit_t> Unit(std::int32_t record) {
        for (const auto& [id, object] : System().units)
            if (object->base_record().id() == record)
                if (auto unit = std::dynamic_pointer_cast<battle::unit::unit_t>(object);
                    unit && unit->hp() >= 1.0)
                    return unit;
        return nullptr;
    }
    // A free cell straight beside the hero, who turns to it; `other` stands
    // there facing him, and their actors follow. The cell, or false.
    bool PlaceBeside(battle::unit::unit_t& hero, battle::unit::unit_t& other) {
        std::int32_t facing = -1;
        for (const std::int32_t d : {0, 2, 4, 6})
            if (facing < 0 && battle::logic::can_step(hero, d, battle::logic::kBlockUnits))
                facing = d;
        if (facing < 0) return false;
        const vessik::stratum::point_t step = vessik::stratum::dir_offset(facing);
        const battle::unit::area_t at = hero.area();
        const battle::unit::area_t beside{at.x0 + step.x, at.y0 + step.y, at.x1 + step.x,
                                          at.y1 + step.y};
        other.place(beside, (facing + 4) % 8);
        hero.place(at, facing);
        System().ui().driver_a().push(
            System().ui().place_actor(other.id(), {beside.x0, beside.y0}));
        System().ui().driver_a().push(System().ui().orient_actor(hero.id(), facing, false, false));
        for (int frame = 0; frame < 30 && !System().ui().driver_a().empty(); ++frame)
            RunFrameAt(at_ += 0.1);
        return true;
    }
    // Plays an act list and runs frames a tenth of a second apart until the
    // presentation has ended (at most half a minute of play); whether it did.
    bool Play(const battle::act::act_list_t& acts) {
        battle::act::play_orders(System().ui(), acts);
        const auto ended = [] { return System().ui().driver_a().empty(); };
        for (int frame = 0; frame < 300 && !ended(); ++frame) RunFrameAt(at_ += 0.1);
        return ended();
    }
    // The log history, one line an entry.
    static std::string History() {
        std::ostringstream out;
        System().ui().implement().cockpit().write_log_history(out);
        return out.str();
    }
    // The text of group 2 line `id` after its leading "<unit>" tag: what
    // every line of the template shows whoever the unit is.
    static std::string TemplateTail(std::int32_t id) {
        const std::string text(data::text_table().get(2, id).c_str());
        const std::string tag = "<unit>";
        return text.rfind(tag, 0) == 0 ? text.substr(tag.size()) : text;
    }

    // Escape, then the camp menu's row `code`, then a list opens.
    void OpenList(std::int64_t code) {
        OpenFromCampMenu(code);
        ASSERT_TRUE(RunUntil(at_, [] { return List() != nullptr; })) << LogText();
    }
};

bool ThunderBallShown() {
    for (const CEffect* effect : g_effects)
        if (dynamic_cast<const CThunderBall*>(effect) != nullptr) return true;
    return false;
}

// The skill row lists the three skills beside the basic attack; the blast
// chosen there bursts a thunder ball on the rat beside the hero and hurts it.
TEST_F(SamplePartyGrowthTest, TheBlastFromTheSkillRowBurstsOnTheRatBesideTheHeroAndHurtsIt) {
    RunProgram([&] {
        EnterSampleCave(at_);
        const auto hero = Unit(kHero);
        const auto rat = Unit(kCaveRat);
        ASSERT_TRUE(hero && rat);
        ASSERT_TRUE(PlaceBeside(*hero, *rat)) << "the hero is walled in";
        battle::unit::set_player_mp(20);
        const double rat_hp = rat->hp();

        OpenList(camp::skill_menu_t::kCommand);
        auto* plugin = dynamic_cast<camp::skill_menu_t::plugin_t*>(&List()->plugin());
        ASSERT_NE(plugin, nullptr) << "the skill list opened";
        std::set<std::int32_t> listed;
        for (const auto& [player, entries] : plugin->entries_by_player)
            for (const camp::skill_entry_t& entry : entries)
                if (entry.entry != nullptr)
                    listed.insert(
                        ::info::skillinf_t(static_cast<const std::uint8_t*>(entry.entry)).id());
        for (const std::int32_t skill : {kStrike, kBlast, kMendingLight})
            EXPECT_EQ(listed.count(skill), 1u) << std::hex << skill;
        ASSERT_TRUE(ChooseWithKeys([] {
            const auto* entry = CursorEntry<camp::skill_row_t>();
            return entry != nullptr && entry->skill == kBlast;
        }));
        bool burst = false;
        for (int frame = 0; frame < 150 && !(burst && PlayerPhase()); ++frame) {
            RunFrameAt(at_ += 1.0 / 30);
            burst |= ThunderBallShown();
        }
        EXPECT_TRUE(burst) << "the blast's thunder ball\n" << LogText();
        EXPECT_LT(rat->hp(), rat_hp) << "the blast hurts the rat beside the hero";
        EXPECT_TRUE(PlayerPhase()) << LogText();
        data::reset_game_data();
    });
}

// On the first floor: two rats felled by the hero's attacks raise him from
// level 1 to 2 with the rise's notice in the log; a rat's venom bite
// poisons him, which shows as his mark, and the remedy cures it while it
// mends; his first capture attempt at an imp, the capturable kind, takes
// it off the floor as the imp valet.
TEST_F(SamplePartyGrowthTest, TheHeroRisesALevelIsPoisonedAndCuredAndCapturesAnImp) {
    RunProgram([&] {
        EnterSampleCave(at_);
        const auto hero = Unit(kHero);
        ASSERT_NE(hero, nullptr);
        {
            SCOPED_TRACE("two rats felled");
            ASSERT_EQ(hero->level(), 1);
            const std::string rise = TemplateTail(3);
            ASSERT_FALSE(rise.empty());
            EXPECT_EQ(History().find(rise), std::string::npos);
            battle::act::act_list_t acts;
            for (int felled = 0; felled < 2; ++felled) {
                const auto rat = Unit(kCaveRat);
                ASSERT_NE(rat, nullptr) << "the first floor has at least two rats";
                ASSERT_TRUE(PlaceBeside(*hero, *rat));
                for (int turn = 0; turn < 12 && rat->hp() >= 1.0; ++turn) {
                    hero->set_hp_direct(hero->max_hp(), false);
                    for (auto& order : battle::logic::unit_turn_basic_attack(hero, false))
                        acts.push_back(std::move(order));
                }
                ASSERT_LT(rat->hp(), 1.0) << "the rat fell";
                if (felled == 0) {
                    EXPECT_EQ(hero->level(), 1) << "one rat is not enough";
                }
            }
            EXPECT_EQ(hero->level(), 2);
            ASSERT_TRUE(Play(acts)) << "the turns played out";
            EXPECT_NE(History().find(rise), std::string::npos) << "the rise's notice";
        }
        {
            SCOPED_TRACE("poisoned and cured");
            // The first floor may hold only the two rats felled above: a
            // third one is brought in.
            const battle::unit::area_t at = hero->area();
            const auto made = battle::create_unit(System(), ::info::find_unitinf(kCaveRat),
                                                  {at.x0, at.y0}, 0, battle::unit_request_t{});
            ASSERT_NE(made.unit, nullptr);
            const auto rat = std::static_pointer_cast<battle::unit::unit_t>(made.unit);
            ASSERT_TRUE(PlaceBeside(*hero, *rat));
            // A rat's own turn while the fight above played out may have
            // bitten him already.
            hero->remove_condition(kPoison);
            ASSERT_FALSE(hero->has_passive_id(kPoison));
            const auto before = hero->condition_marks();
            battle::act::act_list_t acts;
            battle::use_context_t bite(::info::skillinf_by_id(kVenomBite), 0, 0, {}, false);
            battle::logic::perform_skill_fresh(acts, rat, bite, nullptr, false);
            ASSERT_TRUE(hero->has_passive_id(kPoison)) << LogText();
            EXPECT_NE(hero->condition_marks(), before) << "the poison shows as a mark";

            // A remedy from the belongings, as the village shop sells it.
            data::item_t remedy = data::item_t::make(::info::find_unitinf(kRemedy).bytes(), 0);
            remedy.flags |= data::kItemIdentified;
            remedy.count_or_owner = 1;
            auto& items = data::sections().items.change().items;
            items.push_back(remedy);
            hero->set_hp_direct(hero->max_hp() - 40.0, false);
            const double hurt = hero->hp();
            auto use = battle::use_context_t::for_entry(static_cast<std::int32_t>(items.size() - 1),
                                                        ::info::skillinf_by_id(kRemedy), 0);
            use.item = std::make_shared<data::item_t>(remedy);
            battle::logic::perform_skill_fresh(acts, hero, use, nullptr, false);
            EXPECT_FALSE(hero->has_passive_id(kPoison)) << "the remedy cures the poison";
            EXPECT_EQ(hero->condition_marks(), before) << "and its mark goes";
            EXPECT_GE(hero->hp(), hurt + 30.0 - 1e-6) << "and mends 30 HP";
            Play(acts);
        }
        {
            SCOPED_TRACE("the imp captured");
            const battle::unit::area_t at = hero->area();
            const auto made = battle::create_unit(System(), ::info::find_unitinf(kImp),
                                                  {at.x0, at.y0}, 0, battle::unit_request_t{});
            ASSERT_NE(made.unit, nullptr);
            const auto imp = std::static_pointer_cast<battle::unit::unit_t>(made.unit);
            ASSERT_TRUE(PlaceBeside(*hero, *imp));
            ASSERT_FALSE(data::valet_exists(kImpValet));
            battle::act::act_list_t acts;
            battle::use_context_t capture(::info::skillinf_by_id(kCapture), 0, 0, {}, false);
            battle::logic::perform_skill_fresh(acts, hero, capture, nullptr, false);
            EXPECT_EQ(Unit(kImp), nullptr) << "the imp left the floor";
            EXPECT_TRUE(data::valet_exists(kImpValet)) << LogText();
            Play(acts);
        }
        data::reset_game_data();
    });
}

// A new party enters the cave with its MP full; the first rat felled by
// the hero's strikes leaves money in the game data enough for the village
// shop's cheapest ware, the herb at 30.
TEST_F(SamplePartyGrowthTest, TheNewPartyEntersWithFullMpAndCanPayForAHerbAfterItsFirstRat) {
    RunProgram([&] {
        EnterSampleCave(at_);
        const auto hero = Unit(kHero);
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(battle::unit::player_mp_max(), 20);
        EXPECT_EQ(battle::unit::player_mp(), 20) << "a new game starts with its MP full";

        const auto rat = Unit(kCaveRat);
        ASSERT_NE(rat, nullptr);
        ASSERT_TRUE(PlaceBeside(*hero, *rat));
        battle::act::act_list_t acts;
        for (int turn = 0; turn < 12 && rat->hp() >= 1.0; ++turn) {
            hero->set_hp_direct(hero->max_hp(), false);
            for (auto& order : battle::logic::unit_turn_basic_attack(hero, false))
                acts.push_back(std::move(order));
        }
        ASSERT_LT(rat->hp(), 1.0) << "the rat fell";
        ASSERT_TRUE(Play(acts));
        constexpr std::int32_t kHerbPrice = 30;
        EXPECT_GE(data::ivalue_at(3), kHerbPrice) << "the party's money";
        data::reset_game_data();
    });
}

}  // namespace
