// The camp's services to the layers below.
#include "camp/core/camp_services.h"

#include "camp/core/camp_process.h"
#include "camp/core/system.h"
#include "data/data_io.h"

namespace vessik::camp {
namespace {

// Connects three interfaces of the data layer to the functions of the camp process. The adapters
// keep no state and look up the running system on every call, so a single static object of each
// serves one camp after another.
class camp_reset_t final : public data::camp_reset_i {
public:
    void drop_scene() override { drop_camp_body(); }
};

// The running camp's interface.
class camp_data_io_t final : public data::open_io_i {
public:
    data::io_t* open_io() override {
        system_t* system = running_system();
        // The result is also null when the camp's interface does not implement data::io_t, not
        // only when no camp runs.
        return system != nullptr ? dynamic_cast<data::io_t*>(system->io_raw) : nullptr;
    }
};

class camp_switch_t final : public data::camp_switch_i {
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

data::open_io_i& camp_data_io_service() {
    static camp_data_io_t service;
    return service;
}

data::camp_switch_i& camp_switch_service() {
    static camp_switch_t service;
    return service;
}

}  // namespace vessik::camp
