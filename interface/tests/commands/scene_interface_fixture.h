// An interface over a 3D scene of the test's own: the actor table holds the
// sprite record 1, the scene's loaded camera smoothing is set, and the
// interface's advancers are stepped pass by pass.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/sprites/scene_3d_layer.h"
#include "interface/actors/unit_actor_init.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"
#include "interface/tests/actors/actor_table_fixture.h"
#include "interface/tests/commands/scene_passes.h"

namespace interface_test {

class SceneInterfaceTest : public interface_testing::ActorTableTest {
protected:
    void SetUp() override {
        ActorTableTest::SetUp();
        WriteActors("record\nid 1\nkind_letter 83\nnumber 7\nscale 1\n");
        scene_3d_.scene().loaded.camera_smoothing = {8.0f, 8.0f, 8.0f, 7.0f, 6.0f, 5.0f};
        vessik::Interface::services_t services = passes_.services();
        services.scene_3d = &scene_3d_;
        ui_ = std::make_unique<vessik::Interface::interface_t>(services);
    }
    void TearDown() override {
        ui_.reset();
        ActorTableTest::TearDown();
    }
    // A unit actor of record 1 on cell (2, 2).
    std::shared_ptr<vessik::Interface::actor_t> AddActor(std::uint32_t unit,
                                                         bool unit_flag = false) {
        auto init = std::make_shared<vessik::Interface::unit_actor_init_t>();
        init->unit = unit;
        init->record_id = 1;
        init->cell = {2, 2};
        init->unit_flag = unit_flag ? 1 : 0;
        return ui_->implement().actors().add_actor(init);
    }

    vessik::core::scene_3d_t scene_3d_;
    scene_passes_t passes_;
    std::unique_ptr<vessik::Interface::interface_t> ui_;
};

}  // namespace interface_test
