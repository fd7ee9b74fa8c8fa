// The money viewers: the display of the currency a facility works with and
// the only way its menus read and write that amount. They draw no frame of
// their own: what they show goes to the caption strip. The static viewers
// post their caption once; the dynamic one keeps its caption current and
// shows the change a menu previews while the preview's handle lives.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "camp/viewers/base_viewer.h"
#include "camp/viewers/captions.h"
#include "core/advance_info.h"

namespace vessik::camp {

class money_viewer_t : public base_status_viewer_t {
public:
    // Currencies: 0 money, 1 the currency item, 2 the script's value.
    static constexpr std::int32_t kMoney = 0;
    static constexpr std::int32_t kCurrencyItem = 1;
    static constexpr std::int32_t kScriptValue = 2;
    static constexpr std::int32_t kCurrencyItemId = 0x08000001;

    money_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t& system, std::int32_t kind);

    // The current amount of the viewer's currency (0 for other kinds).
    std::int32_t amount() const;
    virtual void set_amount(std::int32_t) {}
    // The handle keeps the preview of the change showing.
    virtual std::shared_ptr<const void> preview(std::int32_t change);
    virtual void refresh() {}

    std::int32_t kind;
};

// Money, shown once.
class static_money_viewer_t : public money_viewer_t {
public:
    static_money_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t& system);
};

// Money and youkon, shown once.
class static_youkon_viewer_t : public money_viewer_t {
public:
    static_youkon_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t& system);
};

class dynamic_money_viewer_t : public money_viewer_t, public advancer::node_t {
public:
    struct preview_t {
        std::int32_t serial = 0;
        std::int32_t change = 0;
    };

    // refresh_now: publish the caption at once.
    dynamic_money_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t& system,
                           std::int32_t kind, bool refresh_now);

    // Kind 0 writes money, kind 2 the script's value; kind 1 only takes
    // currency items away (a larger amount is ignored).
    void set_amount(std::int32_t amount) override;
    std::shared_ptr<const void> preview(std::int32_t change) override;
    // Rebuilds the lines and replaces the viewer's caption in the strip.
    void refresh() override;
    virtual void build_lines();
    // Refreshes when the newest live preview is not the one shown, or the
    // last one went.
    void advance(const advance_info_t& info) override;

    caption_set_t lines;
    std::vector<std::shared_ptr<const void>> caption_handles;
    std::int32_t shown_serial = 0;
    std::deque<std::weak_ptr<preview_t>> previews;
};

// Money and youkon with live previews of both (the barn's). A youkon
// preview shows beside the amount of its target: -2 the party's pool.
class dynamic_youkon_viewer_t : public dynamic_money_viewer_t {
public:
    // The holder of a target's id.
    using target_t = std::shared_ptr<std::int32_t>;
    struct youkon_preview_t {
        std::int32_t change = 0;
        target_t target;
    };
    static constexpr std::int32_t kPartyTarget = -2;

    dynamic_youkon_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t& system,
                            std::int32_t kind);

    // The holder becomes the shown target.
    target_t show_target(target_t target, bool refresh_now);
    std::shared_ptr<youkon_preview_t> push_youkon_preview(std::shared_ptr<youkon_preview_t> record);
    // A change of the party's own youkon; shown while the record lives.
    std::shared_ptr<youkon_preview_t> preview_party_youkon(std::int32_t change);

    void build_lines() override;
    void advance(const advance_info_t& info) override;

    std::deque<std::weak_ptr<youkon_preview_t>> youkon_previews;  // newest first
    std::deque<std::weak_ptr<std::int32_t>> targets;              // newest first
    bool has_preview = false;
    std::weak_ptr<youkon_preview_t> shown_preview;
    bool has_target = false;
    std::weak_ptr<std::int32_t> shown_target;
};

// The colour tags of a previewed change and of the amount after it.
inline constexpr std::uint32_t kGainColour = 0xff6ab5ffu;
inline constexpr std::uint32_t kLossColour = 0xffff796au;
inline constexpr std::uint32_t kNoChangeColour = 0xffffffffu;
inline constexpr std::uint32_t kResultColour = 0xffffc060u;

// Resets the program-wide preview serial counter (tests).
void reset_preview_serials_for_testing();

}  // namespace vessik::camp
