// The presentation tests' fixture: a fresh user folder whose "btActor",
// "btSingly" and "btEffect" tables the test writes from recipes, a scene
// core whose advancer list the actors, auras and flashes run in, and the
// effect engine emptied before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/pre_shared.h"
#include "core/random_engine.h"
#include "core/scene_core.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/vertex_mgr.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "interface/aura/presentation_tables.h"
#include "interface/aura/singly_presentation.h"
#include "interface/commands/implement.h"
#include "interface/tests/actors/actor_table_fixture.h"

namespace interface_testing {

class PresentationTest : public ActorTableTest {
protected:
    void SetUp() override {
        ActorTableTest::SetUp();
        vessik::Interface::unload_presentation_tables();
        vessik::Interface::reset_singly_scatter_for_testing();
        reset_effect_list_for_testing();
        vessik::render::shared_view_record() = {};
        // The eye far above: pulls towards it change heights only a little.
        vessik::render::shared_view_record().eye = {0.0f, 1000.0f, 0.0f};
    }
    void TearDown() override {
        implement_.reset();
        reset_effect_list_for_testing();
        vessik::render::shared_view_record() = {};
        vessik::Interface::unload_presentation_tables();
        ActorTableTest::TearDown();
    }
    void WriteTable(const std::string& table, const std::string& records) {
        std::string error;
        const auto bytes = tools::WriteRecordRecipe("table " + table + "\n" + records, error);
        ASSERT_TRUE(bytes) << error << "\n" << records;
        WriteLoose("data/" + table + ".dat", std::string(bytes->begin(), bytes->end()));
    }
    // One sprite actor of record 1 for `unit` on `cell`.
    std::shared_ptr<vessik::Interface::actor_t> AddActor(std::uint32_t unit,
                                                         vessik::stratum::point_t cell,
                                                         bool unit_flag = true) {
        auto init = std::make_shared<vessik::Interface::unit_actor_init_t>();
        init->unit = unit;
        init->record_id = 1;
        init->cell = cell;
        init->unit_flag = unit_flag ? 1 : 0;
        return implement_->actors().add_actor(init);
    }
    // One pass in which the game advances.
    void Pass(double dt, bool advancing = true) {
        vessik::advance_info_t info;
        info.dt = dt;
        info.advancing = advancing;
        core_->advancers().call_each(info);
    }
    // Billboards alive in the effect engine: what the sprays leave.
    static std::size_t Billboards() {
        std::size_t count = 0;
        for (CEffect* effect : g_effects)
            if (const auto* manager = dynamic_cast<const CVertexMgr*>(effect))
                for (const CBillboard* billboard : manager->billboards())
                    if (billboard != nullptr) ++count;
        return count;
    }

    std::shared_ptr<vessik::core::core_t> core_ = vessik::pre_shared::make<vessik::core::core_t>();
    std::unique_ptr<vessik::Interface::implement_t> implement_ =
        std::make_unique<vessik::Interface::implement_t>(
            vessik::Interface::services_t{.advancers = &core_->advancers(), .core = core_.get()});
};

}  // namespace interface_testing
