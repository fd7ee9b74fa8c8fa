// The camp's services to the layers below.
#include "camp/core/camp_services.h"

#include <cfloat>

#include "camp/core/camp_process.h"
#include "camp/core/system.h"
#include "camp/io/shared_io.h"

namespace vessik::camp {
namespace {

class camp_reset_t final : public data::camp_reset_i {
public:
    void drop_scene() override { drop_camp_body(); }
};

// The running camp's interface when it carries the shared bodies.
data::io_t* running_io() {
    system_t* system = running_system();
    return system != nullptr ? dynamic_cast<data::io_t*>(system->io_raw) : nullptr;
}

class camp_data_io_t final : public data::data_io_i {
public:
    bool player_has_passive_107() override {
        data::io_t* io = running_io();
        return io != nullptr && io->has_passive_107();
    }
    double player_max_hp() override {
        data::io_t* io = running_io();
        return io != nullptr ? io->hp().maximum : DBL_MAX;
    }
};

class camp_switch_t final : public battle::camp_switch_i {
public:
    bool camp_running() override { return running_system() != nullptr; }
    void player_switched(std::int32_t id) override {
        if (system_t* system = running_system()) system->notify_switch_player(id);
    }
};

}  // namespace

data::camp_reset_i& camp_reset_service() {
    static camp_reset_t service;
    return service;
}

data::data_io_i& camp_data_io_service() {
    static camp_data_io_t service;
    return service;
}

battle::camp_switch_i& camp_switch_service() {
    static camp_switch_t service;
    return service;
}

}  // namespace vessik::camp
