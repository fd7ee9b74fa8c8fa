// The fixture of the tests that use the sample content pack: the pack
// mounted in the test's program folder, the range table read afresh from
// it, and the registered skill resolver, so that a use through the turn
// logic reaches the effect resolution as in the running program.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battle/acts/act_order.h"
#include "battle/ai/range_table.h"
#include "battle/logic/skill_use.h"
#include "battle/resolver/effect_resolution.h"
#include "battle/resolver/skill_resolver.h"
#include "battle/resolver/use_context.h"
#include "battle/system/battle_services.h"
#include "battle/system/lifecycle.h"
#include "battle/system/system.h"
#include "battle/tests/party_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "battle/units/unit_controllers.h"
#include "data/save/data_store.h"
#include "tests/support/build_paths.h"

namespace battle_test {

class SampleContentTest : public PartyTest {
protected:
    static constexpr std::int32_t kHero = 0x01000001;
    static constexpr std::uint32_t kHostile = 0x0100;

    void SetUp() override {
        PartyTest::SetUp();
        vessik::battle::logic::release_range_table();
        std::filesystem::copy_file(solvenk::testing::content_pak_path(), program_ / "content.pak");
        ASSERT_TRUE(MountAll());
        Unload();
        vessik::battle::set_skill_resolver(&resolver_);
    }
    void TearDown() override {
        if (running_battle_) vessik::data::set_running_battle(nullptr);
        vessik::battle::set_skill_resolver(nullptr);
        vessik::battle::logic::release_range_table();
        PartyTest::TearDown();
    }

    // A battle on the floor `rows` with the hero at (3, 4), facing north,
    // and the party's MP at 20.
    void StartInRoom(const std::vector<std::string>& rows) {
        system_ = &Floor(rows);
        hero_ = AddPlayer(*system_, kHero, 3, 4, /*facing=*/0);
        vessik::battle::unit::set_player_mp(20);
    }
    // The running battle, as the scripts start it, on a room floor of 8 x 6
    // with no units.
    void StartRunningBattle() {
        vessik::data::set_running_battle(&vessik::battle::running_battle_service());
        running_battle_ = true;
        vessik::battle::_BTL_Release();
        ASSERT_TRUE(vessik::battle::_BTL_Initialize(false, false));
        system_ = vessik::battle::current_system();
        ASSERT_TRUE(system_->load_stratum_by_size(8, 6, basic_string_t<char>("room", 4), 3, false));
    }

    // `user`'s use of `skill` through the turn logic's skill use; the acts
    // go to `acts_`.
    std::int32_t UseSkill(std::int32_t skill,
                          const std::shared_ptr<vessik::battle::unit::unit_t>& user) {
        vessik::battle::use_context_t use(info::skillinf_by_id(skill), 0, 0, {}, false);
        return vessik::battle::logic::perform_skill_fresh(acts_, user, use, nullptr, false);
    }
    // An enemy of `record` as the floor makes one, with a computer
    // controller and `hp` HP.
    std::shared_ptr<vessik::battle::unit::enemy_unit_t> AddEnemy(std::int32_t record, int x, int y,
                                                                 std::uint32_t flags, double hp,
                                                                 std::int32_t facing = 4) {
        vessik::battle::unit::unit_args_t args = Args(*system_, record, x, y, flags, facing);
        args.controllers.ai = std::make_shared<vessik::battle::logic::ai_t>();
        auto made = std::make_shared<vessik::battle::unit::enemy_unit_t>(
            args, vessik::battle::unit::enemy_creation_t{true, 1, {}}, system_->ritem);
        made->set_hp(hp, false, std::max(hp, made->max_hp()));
        system_->units[made->id()] = made;
        return made;
    }

    vessik::battle::logic::effect_resolver_t resolver_;
    vessik::battle::system_t* system_ = nullptr;
    std::shared_ptr<vessik::battle::unit::player_unit_t> hero_;
    vessik::battle::act::act_list_t acts_;

private:
    bool running_battle_ = false;
};

}  // namespace battle_test
