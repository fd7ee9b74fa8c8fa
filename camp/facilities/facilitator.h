// What the camp was opened as: the camp proper, a shop, a refinery, a
// storage, a delivery counter, a barn or the shortcut list. The facility
// decides which process keeps running beneath the camp, which viewers the
// camp shows, which menu opens first and which commands it lists, keeps
// what happened during the visit and reports it to the scripts in
// "Result" when the camp ends.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/items/item.h"
#include "data/records/unit_record.h"

namespace vessik::camp {

class system_t;
class io_t;
class balloon_viewer_t;
class money_viewer_t;
class status_viewer_t;

class facilitator_t {
public:
    facilitator_t(bool opened_by_script, bool runs_scenario)
        : opened_by_script(opened_by_script), runs_scenario(runs_scenario) {}
    virtual ~facilitator_t() = default;
    facilitator_t(const facilitator_t&) = delete;
    facilitator_t& operator=(const facilitator_t&) = delete;

    // The viewers the camp shows (empty where the facility has none).
    virtual std::shared_ptr<status_viewer_t> make_status_viewer(system_t& system);
    virtual std::shared_ptr<money_viewer_t> make_money_viewer(system_t& system);
    virtual std::shared_ptr<balloon_viewer_t> make_balloon_viewer(system_t& system);
    // Opens the facility's first menu; buzzes when it cannot be made.
    virtual void open_first_menu(system_t& system) = 0;
    // Whether command rows show help balloons.
    virtual bool shows_help_balloons() const { return true; }

    // A script opened it: the camp between floors.
    bool opened_by_script;
    // Only the camp proper opened by a script: the scenario runs beneath.
    bool runs_scenario;
};

// The facilities whose first menu is the command menu.
class command_facilitator_t : public facilitator_t {
public:
    using facilitator_t::facilitator_t;
    // A command row: the command's code (the number of its label text),
    // whether it is enabled and the colour of its enabled row.
    struct command_row_t {
        std::int32_t code;
        bool enabled;
        std::uint32_t colour;
    };
    // Floor items and floor objects lying at the player's feet.
    using floor_lists_t = std::pair<std::vector<data::item_t>, std::vector<const void*>>;

    std::shared_ptr<status_viewer_t> make_status_viewer(system_t& system) override;
    void open_first_menu(system_t& system) override;
    // The facility's commands in display order.
    virtual std::vector<command_row_t> list_commands(io_t& io) = 0;
    virtual floor_lists_t* floor_lists() { return nullptr; }
    virtual void reset_floor_lists() {}
};

// They differ only in the money viewer they supply: money shown once;
// the amount of the facility's currency with live previews; money and
// youkon shown once; money and youkon with live previews.
class static_money_facilitator_t : public command_facilitator_t {
public:
    using command_facilitator_t::command_facilitator_t;
    std::shared_ptr<money_viewer_t> make_money_viewer(system_t& system) override;
};
class dynamic_money_facilitator_t : public command_facilitator_t {
public:
    using command_facilitator_t::command_facilitator_t;
    std::shared_ptr<money_viewer_t> make_money_viewer(system_t& system) override;

    // The currency of its viewer (0 money, 1 the currency item, 2 the
    // script's value).
    std::int32_t money_kind = 0;
};
class static_youkon_facilitator_t : public command_facilitator_t {
public:
    using command_facilitator_t::command_facilitator_t;
    std::shared_ptr<money_viewer_t> make_money_viewer(system_t& system) override;
};
class dynamic_youkon_facilitator_t : public command_facilitator_t {
public:
    using command_facilitator_t::command_facilitator_t;
    std::shared_ptr<money_viewer_t> make_money_viewer(system_t& system) override;
};

// The camp proper.
class camp_t : public static_youkon_facilitator_t, public std::enable_shared_from_this<camp_t> {
public:
    // What the command menus asked of the script that opened the camp.
    enum request_t : std::int32_t { kNone = 0, kSave = 1, kLoad = 2, kRequestCommand = 3 };

    camp_t(bool opened_by_script, bool runs_scenario)
        : static_youkon_facilitator_t(opened_by_script, runs_scenario) {}
    // Reports the pending request in "Result" when a script opened it.
    ~camp_t() override;

    bool shows_help_balloons() const override { return false; }
    // Between floors: belongings, configuration, save and load as the
    // scenario allows, close. Inside a battle the floor lists are refreshed
    // first and the battle's commands follow.
    std::vector<command_row_t> list_commands(io_t& io) override;
    floor_lists_t* floor_lists() override;
    void reset_floor_lists() override;

    std::int32_t pending_request = kNone;
    floor_lists_t floor;
};

class shop_t : public dynamic_money_facilitator_t {
public:
    // shop kind 0 sells its wares and buys the party's belongings; 2 is an
    // exchange.
    explicit shop_t(std::int32_t shop_kind)
        : dynamic_money_facilitator_t(true, false), shop_kind(shop_kind) {
        money_kind = shop_kind;
    }
    // Reports (bought ? 2 : 0) + (sold ? 1 : 0) in "Result".
    ~shop_t() override;
    std::vector<command_row_t> list_commands(io_t& io) override;

    std::int32_t shop_kind;
    bool sold = false;    // the party bought something
    bool bought = false;  // the party sold something
    std::vector<info::unitinf_t> wares;
    std::uint32_t expansion_limit = 0;
    // A private copy of the storage-expansion ware's record.
    std::shared_ptr<std::array<std::uint8_t, info::unitinf_t::kRecordSize>> expansion_ware;
};

class refinery_t : public dynamic_money_facilitator_t {
public:
    refinery_t() : dynamic_money_facilitator_t(true, false) {}
    // Reports 1 in "Result" when something was refined, else 0.
    ~refinery_t() override;
    std::vector<command_row_t> list_commands(io_t& io) override;

    bool used = false;
};

class storage_t : public static_money_facilitator_t {
public:
    storage_t() : static_money_facilitator_t(true, false) {}
    std::vector<command_row_t> list_commands(io_t& io) override;
};

class delivery_t : public static_money_facilitator_t {
public:
    delivery_t() : static_money_facilitator_t(true, false) {}
    std::vector<command_row_t> list_commands(io_t& io) override;
};

// A facility with a background picture.
class has_bg_name_t {
public:
    virtual ~has_bg_name_t() = default;
    std::string background_name;  // may be empty
};

class barn_t : public dynamic_youkon_facilitator_t, public has_bg_name_t {
public:
    explicit barn_t(std::string name) : dynamic_youkon_facilitator_t(true, false) {
        background_name = std::move(name);
    }
    std::vector<command_row_t> list_commands(io_t& io) override;
};

// The shortcut list opened from a dungeon floor.
class shortcut_t : public facilitator_t {
public:
    explicit shortcut_t(std::int32_t initial_row)
        : facilitator_t(false, false), initial_row(initial_row) {}
    void open_first_menu(system_t& system) override;

    std::int32_t initial_row;
};

}  // namespace vessik::camp
