// The passive effect paragraph of an equipment piece.
#include "camp/viewers/passive_texts.h"

#include <algorithm>
#include <array>

#include "camp/viewers/viewer_texts.h"
#include "core/basic_string_ops.h"
#include "core/regex.h"
#include "data/records/text_table.h"

namespace vessik::camp {
namespace {

// Passive kinds with texts of their own.
namespace kind {
constexpr info::passive kStatRate = 8;
constexpr info::passive kConditionGuard = 2;
constexpr info::passive kConditionCause = 62;
constexpr info::passive kConditionResist = 3;
}  // namespace kind

// The conditions the three condition passes name, with their texts.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 11> kConditionTexts{{
    {0x24000014, 258},
    {0x24000001, 259},
    {0x24000002, 260},
    {0x24000003, 261},
    {0x24000004, 262},
    {0x24000006, 263},
    {0x24000005, 264},
    {0x24000008, 265},
    {0x2400000b, 266},
    {0x2400000d, 267},
    {0x2400000f, 268},
}};

constexpr std::int32_t kUpText = 231;
constexpr std::int32_t kDownText = 232;
constexpr std::int32_t kLeadText = 214;
constexpr std::int32_t kJoinText = 215;
// The item whose name stands for the second currency.
constexpr std::int32_t kCurrencyItem = 0x21000062;
constexpr std::int32_t kAnyTarget = static_cast<std::int32_t>(0x80000000u);
constexpr std::uint8_t kMasterMarkedFlag = 0x04;
constexpr std::uint32_t kSealedEquipment = 0x21;

// What the texts need from a record. fields_of fills the members by position, so a change of their
// order has to be made there too; flat and rate are both floats and would swap without an error.
struct fields_t {
    std::int32_t target, mode, option;
    float flat, rate;
};

fields_t fields_of(const info::passiveinf_t& record) {
    return {record.target_id(), record.param(1), record.param(2), record.amount(0),
            record.amount(1)};
}

// Calls visit(fields) once per record of the kind.
template <typename Visit>
void for_each_of(const data::unordered_multimap_ex& table, info::passive k, Visit&& visit) {
    const auto [first, last] = table.equal_range(k);
    for (auto it = first; it != last; ++it) visit(fields_of(it->second.first.record));
}

// Half away from zero, then toward zero.
std::int32_t rounded(double value) {
    // The cast alone cuts toward zero, so the half is added first with the value's own sign: 12.5
    // becomes 13 and -12.5 becomes -13. This also settles float rates: 0.29f times 100 is just
    // under 29 and would otherwise come out as 28.
    return static_cast<std::int32_t>(value + (value < 0 ? -0.5 : 0.5));
}

bool has_name(std::int32_t id) {
    return !data::text_table().get(1, id).empty();
}

void add_stat_rate(effect_texts_t& list, const fields_t& f) {
    if (f.target != 1) return;
    const std::int32_t p = rounded(f.rate * 100.0);
    const std::int32_t c = rounded(f.flat);
    // Both values are tested after rounding, so a rate of 0.004 with no flat part gives no line.
    // Past this point at least one is non-zero, which is why the last branch below can take c as
    // negative.
    if (p == 0 && c == 0) return;
    std::string up, down;
    const auto percent = [](std::int32_t rate, std::int32_t flat) {
        return flat == 0 ? printed("%d%%", rate) : printed("%d%%%-d", rate, flat);
    };
    // The rounded rate picks the direction, and the flat value does so when the rate is zero.
    // Losses are negated because text 232 carries the direction: a rate of -0.25 with flat 0 gives
    // p = -25 and prints "25%" there.
    if (p > 0)
        up = percent(p, c);
    else if (p < 0)
        down = percent(-p, -c);
    else if (c > 0)
        up = printed("%d%%", c);
    else
        down = printed("%d%%", -c);
    if (!up.empty()) add_unique_text(list, printed_text(kUpText, up.c_str()));
    if (!down.empty()) add_unique_text(list, printed_text(kDownText, down.c_str()));
}

// Kinds 63 and 72: a named target, up or down by the rate's sign.
void add_named_rate(effect_texts_t& list, const fields_t& f, std::int32_t up, std::int32_t down) {
    if (f.rate == 0) return;
    const std::string name = f.target == kAnyTarget ? camp_text(209) : name_text(f.target);
    // A name that comes back empty drops the line, so no sentence is printed with a gap where the
    // target belongs.
    if (name.empty()) return;
    add_unique_text(list, printed_text(f.rate > 0 ? up : down, name.c_str()));
}

// The calls run in a fixed order of kinds, and a text's first appearance fixes its place, so
// moving a block moves its sentence in the paragraph. A record whose tested values are all zero
// adds nothing.
void add_per_record_texts(effect_texts_t& list, const data::unordered_multimap_ex& table) {
    const auto add = [&list](const std::string& text) { add_unique_text(list, text); };
    for_each_of(table, kind::kStatRate, [&](const fields_t& f) { add_stat_rate(list, f); });
    for_each_of(table, 97, [&](const fields_t& f) {
        if (f.flat == 0 && f.rate == 0) return;
        const std::string name = f.target == 1 ? name_text(kCurrencyItem) : camp_text(213);
        // Flat and rate are tested apart from each other, so a flat of 5 with a rate of -0.1 adds
        // both an up text and a down text.
        if (f.flat > 0 || f.rate > 0) add(printed_text(kUpText, name.c_str()));
        if (f.flat < 0 || f.rate < 0) add(printed_text(kDownText, name.c_str()));
    });
    for_each_of(table, 9, [&](const fields_t& f) {
        if (f.rate > 0) add(camp_text(233));
        if (f.rate < 0) add(camp_text(234));
    });
    for_each_of(table, 63, [&](const fields_t& f) { add_named_rate(list, f, 235, 236); });
    for_each_of(table, 72, [&](const fields_t& f) { add_named_rate(list, f, 237, 238); });
    for_each_of(table, 115, [&](const fields_t& f) {
        if (f.flat == 0 && f.rate == 0) return;
        const std::string name = f.option == 1 ? name_text(kCurrencyItem) : "";
        if (f.flat > 0 || f.rate > 0) add(printed_text(243, name.c_str()));
        if (f.flat < 0 || f.rate < 0) add(printed_text(244, name.c_str()));
    });
    for_each_of(table, 10, [&](const fields_t& f) {
        if (f.mode > 0) add(camp_text(229));
        if (f.mode < 0) add(camp_text(230));
    });
    for_each_of(table, 15, [&](const fields_t& f) {
        if (f.flat > 0) add(camp_text(228));
    });
    for_each_of(table, 105, [&](const fields_t& f) {
        // The flat value goes with text 210 and the rate with text 211, each by its own sign: flat
        // 3 and rate -0.1 give 241 with 210 and 242 with 211.
        if (f.flat > 0) add(printed_text(241, camp_text(210)));
        if (f.flat < 0) add(printed_text(242, camp_text(210)));
        if (f.rate > 0) add(printed_text(241, camp_text(211)));
        if (f.rate < 0) add(printed_text(242, camp_text(211)));
    });
    for_each_of(table, 13, [&](const fields_t& f) {
        if (f.flat < 0) add(camp_text(239));
        if (f.flat > 0) add(camp_text(240));
    });
    for_each_of(table, 79, [&](const fields_t& f) {
        // A positive flat counts unless a positive rate comes with it, and a negative rate counts
        // when the flat is zero. As (flat, rate), (5, 0) and (0, -0.2) add the text; (5, 0.1) and
        // (-5, 0) do not.
        if ((f.flat > 0 && f.rate <= 0) || (f.flat == 0 && f.rate < 0)) add(camp_text(245));
    });
}

}  // namespace

void add_unique_text(effect_texts_t& list, const std::string& text) {
    if (text.empty()) return;
    // A repeated text keeps its first place: A, B, A leaves (A, 2), (B, 1). Whole strings are
    // compared, tags included, so the same words in two colours stay two entries.
    const auto same = std::find_if(list.begin(), list.end(),
                                   [&text](const auto& entry) { return entry.first == text; });
    if (same != list.end())
        ++same->second;
    else
        list.emplace_back(text, 1);
}

std::string recolour_tags(const std::string& text, std::int32_t sign) {
    if (sign == 0) return text;
    // At least one character is required between the brackets, which is what leaves the closing
    // "[]" alone: with sign -1, "[00ff00]x[]" becomes "[ff0000]x[]". Being static, the pattern is
    // compiled on the first use and then kept.
    static const std::wregex tag(L"\\[[^\\]]+\\]");
    const std::wstring wide =
        to_wstring(basic_string_t<char>(text.data(), static_cast<std::int32_t>(text.size())));
    const std::wstring recoloured =
        std::regex_replace(wide, tag, sign < 0 ? L"[ff0000]" : L"[0000ff]");
    return basic_string_from_wide(recoloured.c_str(), static_cast<std::int32_t>(recoloured.size()))
        .c_str();
}

effect_texts_t passive_effect_texts(const data::unordered_multimap_ex& table,
                                    const std::uint8_t* master, std::uint32_t item_flags) {
    effect_texts_t list;
    // Each record of kind 21 adds the text, so two records make a count of 2; the contains() tests
    // further down add theirs once, however many records there are.
    for_each_of(table, 21, [&](const fields_t&) { add_unique_text(list, camp_text(221)); });

    struct pass_t {
        info::passive kind;
        std::int32_t variant;
        std::int32_t sign;
    };
    constexpr pass_t kPasses[] = {{kind::kConditionGuard, 7, 0},
                                  {kind::kConditionCause, 7, -1},
                                  {kind::kConditionResist, 12, 0}};
    // The condition table is walked outside the records, so within a pass the lines follow its
    // order. Two records for one condition raise the count; a condition outside the table gives no
    // line.
    for (const pass_t& pass : kPasses)
        for (const auto& [condition, text_id] : kConditionTexts)
            for_each_of(table, pass.kind, [&](const fields_t& f) {
                if (f.target != condition) return;
                const char* text = data::text_table().get_variant(0, text_id, pass.variant).c_str();
                add_unique_text(list, recolour_tags(text, pass.sign));
            });

    if (table.contains(19)) add_unique_text(list, camp_text(218));
    for_each_of(table, 57, [&](const fields_t& f) {
        if ((f.flat > 0 || f.rate > 0) && has_name(f.target))
            add_unique_text(list, printed_text(219, name_text(f.target)));
    });
    if (table.contains(64)) add_unique_text(list, camp_text(246));
    if (table.contains(20)) add_unique_text(list, camp_text(220));
    if (table.contains(82)) add_unique_text(list, camp_text(247));

    add_per_record_texts(list, table);

    constexpr std::pair<info::passive, std::int32_t> kPresence[] = {
        {12, 227}, {16, 225}, {65, 224}, {14, 226}, {107, 223}};
    for (const auto& [k, text_id] : kPresence)
        if (table.contains(k)) add_unique_text(list, camp_text(text_id));
    if (master != nullptr && (master[68] & kMasterMarkedFlag))
        add_unique_text(list, camp_text(217));
    // Both bits, 0x01 and 0x20, have to be set: flags 0x23 add the text, 0x20 alone does not.
    if ((item_flags & kSealedEquipment) == kSealedEquipment) add_unique_text(list, camp_text(222));
    return list;
}

effect_texts_t passive_effect_texts(const data::item_t& item) {
    return passive_effect_texts(data::unordered_multimap_ex::merged(item, 0, true), item.master,
                                item.flags);
}

std::string passive_paragraph(const effect_texts_t& list) {
    std::string paragraph;
    bool first = true;
    for (const auto& [text, count] : list)
        for (std::int32_t n = 0; n < count; ++n) {
            // The flag spans both loops, so the lead-in comes once for the whole paragraph: (A,
            // 2), (B, 1) gives lead A join A join B.
            paragraph += camp_text(first ? kLeadText : kJoinText);
            paragraph += text;
            first = false;
        }
    return paragraph;
}

}  // namespace vessik::camp
