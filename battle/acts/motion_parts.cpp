/*
 * Turns the argument cells of a motion row into step objects and pushes the commands of the hit,
 * sound, voice, music, preload and effect steps. make_step picks a class by the row's type number,
 * and its constructor reads the cells front to back through one row_args_t. When an action plays,
 * effect_t::prepare writes the time marks that damage_t::push later reads to time its holds and
 * releases, so preparing has to come before pushing. The steps are shared between plays, so
 * whatever changes during one is kept in the action, its subjects or the time marks. The pushes
 * here hang their commands on the second of the two waits they are given.
 */
#include "battle/acts/motion_parts.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_builder.h"
#include "battle/acts/act_helpers.h"
#include "battle/acts/motion_commands.h"
#include "interface/aura/effect_presentation.h"
#include "interface/commands/command_nodes.h"
#include "interface/commands/scene_music.h"
#include "vlib/doc_format.h"
#include "vlib/doc_leaf.h"
#include "vlib/doc_reader.h"

namespace vessik::battle::act {
namespace {

// As a default, NaN keeps a missing cell apart from a real 0. It compares false with everything,
// so it has to be tested with std::isnan.
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Strong hits of a party user and of the others.
constexpr const char* kStrongPartySound = "sb022";
constexpr const char* kStrongSound = "ef073";
// Speaker 2 never speaks.
constexpr std::int32_t kSilentSpeaker = 2;
// The defeat motion of a struck unit.
constexpr std::int32_t kDefeatMotion = 5;

// The range is tested before the cast because casting an out-of-range double to an integer is
// undefined. NaN would slip through both comparisons, so it goes first. Fractions are cut toward
// zero: 2.9 gives 2 and -2.9 gives -2.
std::int32_t saturate(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace

// Skips spaces and tabs, takes at most one sign and stops at the first character that is no digit:
// " -12ab" gives -12, and "abc" or a lone "-" gives 0.
std::int32_t parse_saturated(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    bool negative = false;
    // The index moves past either sign, but only '-' sets the flag.
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    std::int64_t value = 0;
    // Capping at 2^32 after each digit keeps the next value * 10 + 9 far inside 64 bits, however
    // long the text is. The cap lies outside the 32-bit range, so the final clamp still saturates:
    // "99999999999" stops at 4294967296 and ends as 2147483647.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min<std::int64_t>(value * 10 + (text[at] - '0'), std::int64_t{1} << 32);
    value = negative ? -value : value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The fallback covers cells of other types and numbers that fail to read. Text never uses it: a
// text cell without leading digits gives 0.
std::int32_t doc_cell_int(const doc_node_t& cell, std::int32_t fallback) {
    switch (doc_leaf_type(cell)) {
        case doc::kTypeInt:
            if (const auto value = doc_get_int64(cell))
                return static_cast<std::int32_t>(
                    std::clamp<std::int64_t>(*value, std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max()));
            return fallback;
        // An unsigned value can't be too small, so only the upper limit is applied.
        case doc::kTypeUint:
            if (const auto value = doc_get_uint64(cell))
                return static_cast<std::int32_t>(
                    std::min<std::uint64_t>(*value, std::numeric_limits<std::int32_t>::max()));
            return fallback;
        case doc::kTypeReal:
            // A failed read passes the fallback through saturate unchanged, since a double holds
            // every 32-bit integer exactly.
            return saturate(doc_get_double(cell).value_or(fallback));
        case doc::kTypeText:
        case doc::kTypeKeyRef:
            return parse_saturated(doc_get_text(cell).value_or(std::string()));
        default:
            return fallback;
    }
}

// Past the end of the row this gives an empty node and leaves the cursor where it is. Otherwise
// the cell is used up whether or not its reader can use it, so a bad cell doesn't shift the
// arguments after it.
doc_node_t row_args_t::next() {
    if (cursor_.next >= cursor_.row.size()) return {};
    return cursor_.row.at(cursor_.next++);
}

std::int32_t row_args_t::next_int(std::int32_t fallback) {
    return doc_cell_int(next(), fallback);
}

// Only numeric cells count. A text cell such as "1.5" gives the fallback here, whereas next_int
// would read its leading digits.
float row_args_t::next_float(float fallback) {
    const doc_node_t cell = next();
    const unsigned type = doc_leaf_type(cell);
    if (type != doc::kTypeInt && type != doc::kTypeUint && type != doc::kTypeReal) return fallback;
    return doc_get_float(cell).value_or(fallback);
}

double row_args_t::next_double(double fallback) {
    return doc_value_to_double(next(), fallback);
}

// Hands over the cursor itself instead of a cell from next(), so moving past the cell is left to
// doc_next_bool. blow_t relies on that for its two flags in a row.
bool row_args_t::next_bool(bool fallback) {
    return doc_next_bool(cursor_, fallback);
}

std::string row_args_t::next_text() {
    return doc_get_text(next()).value_or(std::string());
}

// ---- the row layouts ----

step_t::step_t(row_args_t& a)
    : distance(a.next_float(0.0f)),
      height(a.next_float(kNaNf)),
      out_time(a.next_double(0.1)),
      back_time(a.next_double(kNaN)),
      lead(a.next_double(0.25)),
      anchor(a.next_int(1)),
      reach(a.next_float(0.45f)),
      flags(a.flag(16) << 16 | a.flag(21) << 21 | a.flag(22) << 22 | a.flag(23) << 23 |
            a.flag(26) << 26 | a.flag(27) << 27) {}

// Members are initialised in the order the class declares them, not the order written here, so
// reordering the fields in the header would change which cell each one reads. The cursor starts at
// 1: mode takes cell 1 and hold cell 2. The default mode 3 sets bits 0 and 1, reactions and turns.
damage_t::damage_t(row_args_t& a) : mode(a.next_int(3)), hold(a.next_int(0)) {}

se_t::se_t(row_args_t& a)
    : name(a.next_text()), volume(a.next_float(1.0f)), strong(a.next_bool(false)) {}

// at_user comes from the row's CODE bits and uses up no cell.
hitmark_t::hitmark_t(row_args_t& a) : number(a.next_int(0)), at_user(a.flag(21)) {}

// A missing third cell leaves the effect timed, so by default it asks for the prepare pass and
// moves the time marks.
effect_t::effect_t(row_args_t& a)
    : number(a.next_int(0)),
      reference(a.next_int(0x220000f1)),
      timed(a.next_bool(true)),
      from_start(a.flag(18)),
      follow_user(a.flag(24)) {}

shake_t::shake_t(row_args_t& a) : amplitude(a.next_float(0.5f)), duration(a.next_double(0.5)) {}

warp_t::warp_t(row_args_t& a) : kind(a.next_int(0)) {}

user_move_t::user_move_t(row_args_t& a)
    : mode(a.next_int(1)),
      duration(a.next_double(0.0)),
      distance(a.next_float(0.0f)),
      back(a.next_bool(false)) {}

voice_t::voice_t(row_args_t& a) : category(a.next_int(0)), speaker(a.next_int(0)) {}

// Only these three fields come from the row; bump and tail keep the values set in the class.
blow_t::blow_t(row_args_t& a)
    : speed(a.next_float(0.0f)), turn(a.next_bool(false)), cube_root(a.next_bool(false)) {}

singly_t::singly_t(row_args_t& a) : number(a.next_int(0)) {}

// Each bit is put back at its CODE position, so the selection rules can test it by its CODE
// number. Bits other than these four are dropped.
alpha_t::alpha_t(row_args_t& a)
    : alpha(a.next_float(0.0f)),
      duration(a.next_float(0.0f)),
      fade_in(a.next_float(0.0f)),
      fade_out(a.next_float(0.0f)),
      flags(a.flag(16) << 16 | a.flag(21) << 21 | a.flag(22) << 22 | a.flag(26) << 26) {}

// The offsets default to 0 and not NaN, so a missing cell still counts as an offset, one that
// moves nothing.
recipro_t::recipro_t(row_args_t& a)
    : mode(a.next_int(0)),
      time_a(a.next_double(0.0)),
      time_b(a.next_double(0.0)),
      time_c(a.next_double(0.0)),
      offset_x(a.next_float(0.0f)),
      offset_y(a.next_float(0.0f)) {}

// Keeps the same four selection bits as alpha_t, at the same positions.
scale_t::scale_t(row_args_t& a)
    : scale(a.next_float(0.0f)),
      duration(a.next_float(0.0f)),
      grow(a.next_float(0.0f)),
      shrink(a.next_float(0.0f)),
      flags(a.flag(16) << 16 | a.flag(21) << 21 | a.flag(22) << 22 | a.flag(26) << 26) {}

resume_music_t::resume_music_t(row_args_t& a) : mode(a.next_int(0)) {}

dark_t::dark_t(row_args_t& a) : level(a.next_float(0.5f)), duration(a.next_float(0.0f)) {}

passive_anime_t::passive_anime_t(row_args_t& a) : motion(a.next_int(0)), hold(a.next_double(0.0)) {}

rise_t::rise_t(row_args_t& a) : duration(a.next_double(1.0)) {}

fall_t::fall_t(row_args_t& a)
    : duration(a.next_double(1.0)),
      delay(a.next_double(0.0)),
      bounce(a.next_double(0.5)),
      scale(a.next_float(1.0f)) {}

toss_t::toss_t(row_args_t& a)
    : arc(a.next_float(1.0f)),
      duration(a.next_double(1.0)),
      end_value(a.next_double(1.0)),
      start_height(a.next_float(0.0f)),
      drop(a.next_float(0.0f)) {}

// Types 6 to 8, 10, 11, 13 and anything outside 1 to 31 make no step, so the caller must expect
// null. The constructors advance `args`, so each row needs a fresh one.
std::shared_ptr<part_t> make_step(std::int32_t type, row_args_t& args) {
    switch (type) {
        case 1:
            return std::make_shared<step_t>(args);
        case 2:
            return std::make_shared<damage_t>(args);
        case 3:
            return std::make_shared<se_t>(args);
        case 4:
            return std::make_shared<hitmark_t>(args);
        case 5:
            return std::make_shared<effect_t>(args);
        case 9:
            return std::make_shared<shake_t>(args);
        case 12:
            return std::make_shared<warp_t>(args);
        case 14:
            return std::make_shared<user_move_t>(args);
        case 15:
            return std::make_shared<voice_t>(args);
        case 16:
            return std::make_shared<blow_t>(args);
        case 17:
            return std::make_shared<singly_t>(args);
        case 18:
            return std::make_shared<alpha_t>(args);
        case 19:
            return std::make_shared<valets_flash_t>();
        case 20:
            return std::make_shared<recipro_t>(args);
        case 21:
            return std::make_shared<scale_t>(args);
        case 22:
            return std::make_shared<end_regard_t>();
        case 23:
            return std::make_shared<resume_music_t>(args);
        case 24:
            return std::make_shared<dark_t>(args);
        case 25:
            return std::make_shared<support_t>();
        case 26:
            return std::make_shared<passive_anime_t>(args);
        case 27:
            return std::make_shared<pause_bogey_t>();
        case 28:
            return std::make_shared<rise_t>(args);
        case 29:
            return std::make_shared<fall_t>(args);
        case 30:
            return std::make_shared<toss_t>(args);
        case 31:
            return std::make_shared<preload_t>();
        default:
            return nullptr;
    }
}

// ---- the hit steps ----

std::int32_t damage_t::reaction_motion() const {
    // The sum is made in 64 bits so that a saturated hold can't overflow. Hold 0 gives 10, 150
    // gives 110 and -50 gives 10.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{hold} + 10, 10, 110));
}

// Mode 0 only brings concealed subjects back into view. Other modes let struck units react, follow
// their pileup chains and recoil the marked ones. Motions are held by tokens, and the waits pushed
// at the end release them, all counted from the step's own time.
void damage_t::push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
                    times_t& times, const motion_t&, bool) {
    const bool simple = mode == 0;
    // With nobody to act on, no hold is pushed and the step takes no time.
    if (simple ? action.subjects.empty() : action.struck.empty() && action.marked.empty()) return;
    Interface::interface_t& ui = *builder.ui;
    const driver::node_ptr& w = waits.second;
    auto hold_token = make_token();
    // The marks count from the action's start, so `at` is taken off. With follow 1.2 and at 0.4
    // the hold is 0.8 seconds; with follow 0.7 the floor of 0.5 applies.
    const double base = std::max(times.follow - at, 0.5);
    double hold_time = base;
    // Keyed by release time, so units that end together share one token and one release command.
    std::map<double, std::shared_ptr<int>> reaction_holds;
    // Made by the first unit that reappears; while it is null no release is pushed for it.
    std::shared_ptr<int> show_token;

    // A concealed unit is shown 0.25 seconds before the hit ends: with hit_end 1.0 and at 0.2 the
    // wait is 0.55. If that moment has passed, the wait is 0.
    const auto reappear = [&](const unit_t& u) {
        if (!u.concealed && !u.concealed_copy) return;
        if (!show_token) show_token = make_token();
        w->push(ui.wait_time(std::max(0.0, times.hit_end - at - 0.25)))
            ->push(ui.show_actors(u.id, show_token, false, false, 0));
    };
    // `result` is the direction to turn to, with -1 for no turn. `play` asks for the reaction
    // motion, which a defeated unit gets even without it. A NaN `offset` means the unit has no end
    // time of its own and stays on the shared hold.
    const auto react = [&](const driver::node_ptr& n, unit_t& u, std::int32_t result, bool shown,
                           bool defeated, bool play, double offset) {
        if ((mode & 2) != 0 && result != -1) n->push(ui.orient_actor(u.id, result, false, false));
        if ((mode & 1) != 0 && (defeated || play)) {
            const std::int32_t m = reaction_motion();
            // The user's own motion is followed by a plain wait and takes no token, so the
            // releases below don't affect it.
            if (u.id == action.user.id) {
                const double t =
                    std::isnan(offset) ? base : std::max(times.motion_end + offset, base);
                n->push(play_motion_number(ui, u.id, m))->push(ui.wait_time(t));
            } else {
                std::shared_ptr<int> token = hold_token;
                if (!std::isnan(offset)) {
                    // With motion_end 2.0, offset 0.3 and base 0.5 the unit is released after 2.3
                    // seconds. The base is the lower limit, so an offset can't end a reaction
                    // before the common hold.
                    std::shared_ptr<int>& slot =
                        reaction_holds[std::max(times.motion_end + offset, base)];
                    if (!slot) slot = make_token();
                    token = slot;
                }
                hold_motion(ui, n, u.id, m, token, !shown);
            }
            // This lies inside the test of bit 0, so a mode without reactions shows no defeat
            // either, whatever bit 3 says.
            if (defeated && (mode & 8) == 0) {
                auto gone = make_token();
                hide_actor(ui, hold_motion(ui, n, u.id, kDefeatMotion, gone, false), u.id,
                           std::move(gone));
            }
        }
        reappear(u);
    };

    if (simple) {
        for (const subject_t& s : action.subjects) reappear(s);
    } else {
        for (subject_t* s : action.struck) {
            // A unit counts as defeated by its own fate or by that of its crash record.
            const bool crashed_dead = s->crash_record && s->crash_record->fate == 1;
            if (!s->next_pileup) {
                // no_reaction holds back the motion only while the unit has no crash record and
                // isn't defeated.
                react(w, *s, s->result, s->shown, s->fate == 1 || crashed_dead,
                      !s->no_reaction || static_cast<bool>(s->crash_record), s->reaction_offset);
                // Set after the call, so this hit still passes on the old value and a later damage
                // step in the same action sees the unit as already shown.
                s->shown = true;
                continue;
            }
            // In a pileup a unit's defeat may be noted on a later link, so the whole chain is
            // searched before the first reaction is pushed.
            std::vector<gameid::UNIT_ID> ids;
            if (s->fate == 1) ids.push_back(s->id);
            const auto note = [&ids](const crash_record_t* record) {
                if (record != nullptr && record->fate == 1) ids.push_back(record->id);
            };
            note(s->crash_record.get());
            for (pileup_t* p = s->next_pileup.get(); p != nullptr; p = p->next_pileup.get()) {
                note(p->crash_record.get());
                note(p->second_record.get());
            }
            const auto dead = [&ids](gameid::UNIT_ID id) {
                return std::find(ids.begin(), ids.end(), id) != ids.end();
            };
            // In a chain the reaction always counts as wanted; no_reaction isn't consulted.
            react(w, *s, s->result, s->shown, dead(s->id), true, s->reaction_offset);
            s->shown = true;
            for (pileup_t* p = s->next_pileup.get(); p != nullptr; p = p->next_pileup.get()) {
                // Each wait hangs on `w`, so a link's delay counts from the step's time and isn't
                // added to that of the link before. A delay of 0.4 starts the reaction after about
                // 0.467 seconds.
                const driver::node_ptr later = w->push(ui.wait_time(p->delay + 1.0 / 15.0));
                // react needs a unit_t, so the part a pileup link shares with it is copied into a
                // temporary one; the other fields keep their defaults.
                unit_t view;
                static_cast<pre_unit_t&>(view) = *p;
                // An offset of 0.0 is not NaN, so unless this is the user, the motion gets a
                // release of its own at motion_end, or at base if that is later.
                react(later, view, p->result, p->shown, dead(p->id), true, 0.0);
                p->shown = true;
                // The shared hold is stretched to cover the latest link: delay 0.4 with base 0.5
                // gives 0.9.
                hold_time = std::max(hold_time, p->delay + base);
            }
        }
        // Marked units don't go through react: they get a named motion and a recoil, with no token
        // and no defeat.
        for (subject_t* s : action.marked) {
            if ((mode & 2) != 0 && s->result != -1)
                w->push(ui.orient_actor(s->id, s->result, false, false));
            if ((mode & 1) == 0) continue;
            const double until = std::isnan(s->reaction_offset)
                                     ? times.follow
                                     : times.motion_end + s->reaction_offset;
            // Counted from the end of the hit and at least 0.625 seconds: follow 1.5 with hit_end
            // 1.2 leaves 0.3, so 0.625 is used.
            const double stay = std::max(0.625, until - times.hit_end);
            w->push(play_motion_named(ui, s->id, "FIRE"));
            // Adding 4 modulo 8 gives the opposite of the eight directions: 1 becomes 5 and 6
            // becomes 2. A result outside 0 to 7 is passed as -1.
            w->push(recoil(ui, s->id, s->home,
                           s->result >= 0 && s->result <= 7 ? (s->result + 4) % 8 : -1, stay));
        }
    }
    // Capping at base - 0.075 lets go of the reappeared units shortly before the shared hold,
    // which lasts at least `base`. With end 2.0, follow 1.2 and base 0.8 the wait is 0.725.
    if (show_token) {
        const double t =
            std::max(0.0, std::min(std::max(times.end - 0.25, times.follow), base - 0.075));
        w->push(ui.wait_time(t))->push(release_command(ui, std::move(show_token)));
    }
    for (auto& hold : reaction_holds)
        w->push(ui.wait_time(hold.first))->push(release_command(ui, std::move(hold.second)));
    // Pushed even when no motion took the token, so the step lasts hold_time in any case.
    w->push(ui.wait_time(hold_time))->push(release_command(ui, std::move(hold_token)));
}

// A single struck unit away from the user is marked at its cell, several at their homes. Marks
// drawn at the user go to the user's home but still carry each target's id.
void hitmark_t::push(const wait_pair& waits, act_builder_t& builder, action_t& action, double,
                     times_t&, const motion_t&, bool) {
    if (number == 0) return;
    Interface::interface_t& ui = *builder.ui;
    const bool to_user = at_user || action.results_at_user;
    if (action.struck.size() == 1 && !to_user) {
        const subject_t& s = *action.struck.front();
        std::int32_t n = number;
        // Only number 52 varies with the hit: a special hit gives 51, a hit_result below 3 keeps
        // 52 and 3 or more gives 50. The 51 exists only on this single-target path.
        if (number == 52) n = s.special_hit ? 51 : s.hit_result < 3 ? 52 : 50;
        waits.second->push(ui.singly(n, action.user.cell, s.id, s.cell));
        return;
    }
    // One presentation per target; 52 splits strong hits off as 50.
    for (const subject_t* s : action.struck) {
        const std::int32_t n = number == 52 && s->hit_result >= 3 ? 50 : number;
        waits.second->push(
            ui.singly(n, action.user.cell, s->id, to_user ? action.user.home : s->home));
    }
}

// ---- the sound, voice and effect steps ----

void se_t::push(const wait_pair& waits, act_builder_t& builder, action_t& action, double, times_t&,
                const motion_t&, bool) {
    // One strong or special hit among the struck units is enough, but only if the row asks for it.
    const bool strong_hit =
        strong && std::any_of(action.struck.begin(), action.struck.end(), [](const subject_t* s) {
            return s->hit_result >= 3 || s->special_hit;
        });
    // The strong sound replaces the row's name and its volume, which becomes 1. Any of the low
    // eight flag bits of the user selects the party version.
    if (strong_hit)
        play_sound(*builder.ui, waits.second,
                   (action.user.flags & 0xffu) != 0 ? kStrongPartySound : kStrongSound, 1.0f);
    else
        play_sound(*builder.ui, waits.second, name, volume);
}

// Speaker 0 stands for the user's kind. The user's own no_voice silences a line of that kind; for
// another kind the first subject of it decides, and if there is none the voice still plays.
void voice_t::push(const wait_pair& waits, act_builder_t& builder, action_t& action, double,
                   times_t&, const motion_t&, bool) {
    const std::int32_t who = speaker != 0 ? speaker : action.user.kind;
    if (who == kSilentSpeaker) return;
    if (who == action.user.kind && action.user.no_voice) return;
    if (who != action.user.kind) {
        const auto found = std::find_if(action.subjects.begin(), action.subjects.end(),
                                        [who](const subject_t& s) { return s.kind == who; });
        if (found != action.subjects.end() && found->no_voice) return;
    }
    waits.second->push(builder.ui->play_voice(who, category, {}));
}

// The user's cell is given as both start and target, so the presentation stays on the user.
void singly_t::push(const wait_pair& waits, act_builder_t& builder, action_t& action, double,
                    times_t&, const motion_t&, bool) {
    if (number == 0) return;
    waits.second->push(
        builder.ui->singly(number, action.user.cell, action.user.id, action.user.cell));
}

// Mode 1 remembers the floor's music and fades it out, mode 2 stops it;
// the order that restores the world plays it again.
void resume_music_t::push(const wait_pair& waits, act_builder_t& builder, action_t&, double,
                          times_t&, const motion_t&, bool) {
    using Interface::music_mode_t;
    // Any other mode, including the 0 of a missing cell, leaves the music alone.
    if (mode != 1 && mode != 2) return;
    const music_mode_t music = mode == 1 ? music_mode_t::remember_and_fade : music_mode_t::stop;
    waits.second->push(Interface::music_command(*builder.ui, static_cast<std::int32_t>(music)));
}

void preload_t::push(const wait_pair& waits, act_builder_t& builder, action_t& action, double,
                     times_t&, const motion_t&, bool) {
    if (!action.preload) return;
    Interface::command_t load = Interface::nothing_command();
    load.kind = Interface::command_kind_t::preload;
    // The exchange empties the action's list while taking it, so the same ids aren't loaded twice.
    // A second preload step in the action pushes a command without ids.
    for (const gameid::UNIT_ID id : std::exchange(*action.preload, {}))
        load.ints.push_back(static_cast<std::int32_t>(id));
    builder.ui->push(Interface::role_t::presentation, std::move(load), waits.second);
}

// At 0 with t2 1.0 the mark is 1.5; at 0.5 the same t2 gives -1.0, which makes damage_t fall back
// to its shortest hold of 0.5.
double effect_follow(double at, double t2) {
    return at == 0.0 && t2 >= 0.0 ? t2 + 0.5 : -t2;
}

// hit_end and follow are overwritten, so the last effect prepared sets them, while end and
// motion_end only grow. With at 0.5, t[1] 0.3 and t[3] 1.0, hit_end becomes 0.8 and end at least
// 1.5. motion_end is raised from the new end, so that line has to stay last.
void effect_t::prepare(act_builder_t&, action_t& action, double at, times_t& times) {
    const rect_t& area = from_start ? action.area_rect : action.user.cell;
    const std::array<double, 4> t =
        Interface::effect_timing(number, action.user.cell, stratum::grid_rect_center(area));
    times.hit_end = at + t[1];
    times.follow = effect_follow(at, t[2]);
    times.end = std::max(times.end, at + t[3]);
    times.motion_end = std::max(times.motion_end, times.end);
}

void effect_t::push(const wait_pair& waits, act_builder_t& builder, action_t& action, double,
                    times_t&, const motion_t&, bool) {
    // For a thrown object the effect shows only when the landing is 1; an action without a throw
    // record isn't held back. The time marks set in prepare stay as they are either way.
    if (action.throw_rec && action.throw_rec->landing != 1) return;
    push_effect(*builder.ui, waits.second, action, number, reference, from_start, follow_user);
}

}  // namespace vessik::battle::act
