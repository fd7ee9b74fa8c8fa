// An interface on a scene core whose actors carry their decorations, with a
// "btActor" of two records: 1 a plain sprite, 2 one whose flag bit 4 keeps
// its HP out of its footer.
#pragma once

#include <memory>

#include "app/settings_values.h"
#include "core/pre_shared.h"
#include "core/scene_core.h"
#include "interface/actors/footer.h"
#include "interface/actors/marker.h"
#include "interface/actors/unit_actor_init.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"
#include "interface/tests/actors/actor_table_fixture.h"
#include "interface/tests/commands/scene_passes.h"

namespace interface_testing {

class DecorationTest : public ActorTableTest {
protected:
    void SetUp() override {
        ActorTableTest::SetUp();
        WriteActors(
            "record\nid 1\nkind_letter 83\nnumber 7\nscale 1\n"
            "record\nid 2\nkind_letter 83\nnumber 7\nscale 1\nflags 16\n");
        vessik::Interface::reset_footer_lists_for_testing();
        saved_text_visible_ = settings_values().BtlTextVisible;
    }
    void TearDown() override {
        ui_.reset();
        core_.reset();
        vessik::core::reset_scene_core_for_testing();
        vessik::Interface::reset_footer_lists_for_testing();
        vessik::Interface::marker_blind() = false;
        settings_values().BtlTextVisible = saved_text_visible_;
        ActorTableTest::TearDown();
    }
    // The actor of `unit` with marker type `kind`, made by the add command.
    std::shared_ptr<vessik::Interface::actor_t> Actor(std::uint32_t unit, std::int32_t kind,
                                                      std::int32_t record_id = 1,
                                                      bool fades = false) {
        auto init = std::make_shared<vessik::Interface::unit_actor_init_t>();
        init->unit = unit;
        init->record_id = record_id;
        init->kind = kind;
        init->fades = fades ? 1 : 0;
        init->cell = {2, 2};
        vessik::Interface::command_t add =
            vessik::Interface::actor_command(vessik::Interface::command_kind_t::add_actor, unit);
        add.data = init;
        ui_->push(vessik::Interface::role_t::setup, std::move(add));
        return ui_->implement().actors().find_actor(unit);
    }
    void Pass(double dt) {
        core_->advancers().call_each_sorted(interface_test::scene_passes_t::playing(dt));
    }
    // The footers' show switch takes the input pass's state.
    void InputPass() {
        vessik::inputter::state_t state;
        core_->inputters().dispatch(state);
    }
    vessik::Interface::implement_t& Implement() { return ui_->implement(); }

    std::shared_ptr<vessik::core::core_t> core_ = vessik::pre_shared::make<vessik::core::core_t>();
    std::unique_ptr<vessik::Interface::interface_t> ui_ =
        std::make_unique<vessik::Interface::interface_t>(
            vessik::Interface::services_t{.advancers = &core_->advancers(), .core = core_.get()});
    std::int32_t saved_text_visible_ = 1;
};

}  // namespace interface_testing
