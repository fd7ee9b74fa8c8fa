// The loss event.
#include "battle/driver/driver_events.h"

#include <string>
#include <utility>

#include "audio_input/sound_by_name.h"
#include "battle/driver/battle_main.h"
#include "battle/system/driver_requests.h"
#include "battle/system/system.h"
#include "data/records/text_table.h"
#include "data/save/script_vars.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"

namespace vessik::battle {
namespace {

// Builds the loss text and queues the driver's end behind the chains already running, either as a
// plain removal or as a question box whose answer removes the driver. The callbacks hold the
// driver weakly, so one that has gone by then is simply skipped.
constexpr std::int32_t kLossMessageText = 0x1A;
constexpr std::int32_t kLossQuestionText = 0x1B;

// Removes the driver, when it still lives, by its weak reference.
void remove_driver(const std::weak_ptr<main_t>& driver) {
    if (const auto living = driver.lock()) node_suicide(living.get());
}

std::string loss_text() {
    data::text_table_t& texts = data::text_table();
    const std::string format = texts.get(0, kLossMessageText).c_str();
    // The value at index 0 of the script variables selects the name record, so it must be set
    // before the loss is shown.
    const std::string name = texts.get(1, data::ivalue_at(0)).c_str();
    char message[1024];
    format_text_1k(message, format.c_str(), name.c_str());
    return std::string(message) + "\n" + texts.get(0, kLossQuestionText).c_str();
}

}  // namespace

std::weak_ptr<const void> show_loss(main_t& driver) {
    system_t& system = driver.system();
    Interface::interface_t& ui = system.ui();
    const std::weak_ptr<main_t> weak_driver = driver.weak_from_this();
    std::weak_ptr<const void> window;
    if (driver_requests(system).quiet_end) {
        ui.driver_b().push_after_all(ui.callback([weak_driver] { remove_driver(weak_driver); }));
    } else {
        // The box opens once every running chain has ended; the driver waits
        // on the token, which the box keeps until the answer.
        const std::string text = loss_text();
        Interface::interface_t* interface = &ui;
        // After this function returns, only the queued callback and the box's answer handler hold
        // the token, so the returned weak reference expires once both are gone.
        auto token = std::make_shared<int>(0);
        window = token;
        ui.driver_b().push_after_all(ui.callback([interface, text, weak_driver, token] {
            // The answer itself is ignored: yes and no both remove the driver.
            const auto box = interface->query_msgbox_default_yes(
                text, [weak_driver, token](bool) { remove_driver(weak_driver); }, true);
            // Without a box no answer can arrive, so the removal happens here instead.
            if (box.expired()) remove_driver(weak_driver);
        }));
    }
    Interface::cockpit_t& cockpit = ui.implement().cockpit();
    cockpit.radar(cockpit.radar_mode());
    driver_requests(system).notices.emplace_back();
    return window;
}

}  // namespace vessik::battle
