// Reading the figure data document into the shared figure table.
#include "figure/figure_table.h"

#include "figure/doc_values.h"
#include "figure/figure_events.h"
#include "vlib/doc_load.h"

namespace vessik::puppet {

using namespace doc_values;

namespace {

// Integers of an array with trailing -1 values removed (default -1).
std::vector<std::int32_t> trimmed_indices(const doc_node_t& array) {
    // An element that is not an integer becomes -1 instead of being dropped, so the later ones
    // keep their positions. Only the tail is cut: [3, -1, 5, -1] gives {3, -1, 5}.
    std::vector<std::int32_t> values;
    for (std::size_t i = 0; i < array.size(); ++i) values.push_back(int_or(array.at(i), -1));
    while (!values.empty() && values.back() == -1) values.pop_back();
    return values;
}

std::vector<anime_part_t> read_steps(const doc_node_t& list) {
    // A step is [flags, operands...], and the flag bits decide which operands follow. A step that
    // is not an array or has no integer flags is skipped, so the result can be shorter than the
    // list.
    std::vector<anime_part_t> steps;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const doc_node_t step = list.at(i);
        if (!step.is_array()) continue;
        const std::optional<std::int32_t> flags = int_of(step.at(0));
        if (!flags) continue;
        anime_part_t part;
        part.flags = static_cast<std::uint32_t>(*flags) & 0x7FFFFFFFu;
        // Operands are packed without gaps in the fixed order wait, count, start, motion, so
        // `next` moves only past those whose bit is set. With the wait and timed bits but not the
        // counted one, the duration is element 1 and the start element 2. Reordering these tests
        // would misread existing data.
        std::size_t next = 1;
        if (part.flags & kStepWait) part.duration = double_or(step.at(next++), 0.0);
        if (part.flags & kStepCounted) part.count = int_or(step.at(next++), 0);
        if (part.flags & kStepTimed) part.start = double_or(step.at(next++), 0.0);
        if (part.flags & kStepPlay)
            if (const auto motion = text_of(step.at(next))) part.motion = *motion;
        steps.push_back(std::move(part));
    }
    return steps;
}

void read_motion(std::shared_ptr<anime_inf_t>& entry, const doc_node_t& value) {
    // Creates the entry only when a usable value turns up. A motion whose data yields nothing
    // leaves `entry` as it was, which is null for a new name.
    const auto motion = [&]() -> anime_inf_t& {
        if (!entry) entry = std::make_shared<anime_inf_t>();
        return *entry;
    };
    const auto read_parts = [&](const doc_node_t& list) {
        std::vector<anime_part_t> steps = read_steps(list);
        if (!steps.empty())
            motion().timing->parts = std::make_shared<std::vector<anime_part_t>>(std::move(steps));
    };
    // The short form: a value that is no object is taken as the step list itself, with no timing
    // marks or events.
    if (!value.is_object()) {
        read_parts(value);
    } else {
        for (const auto& [key, member] : value.object()->members) {
            // Keys are two characters long and only the second is examined; it is case-sensitive,
            // and an unknown letter is ignored.
            if (key.size() != 2) continue;
            switch (key[1]) {
                case 'A':
                    read_parts(member);
                    break;
                case 'L':
                    if (is_number(member)) motion().timing->l_time = double_or(member, 0.0);
                    break;
                case 'H':
                    if (is_number(member)) {
                        // has_hd records that an H or D value was given, so a mark of 0 that was
                        // written can be told from an absent one.
                        motion().timing->h_time = double_or(member, 0.0);
                        motion().timing->has_hd = true;
                    }
                    break;
                case 'D':
                    if (is_number(member)) {
                        motion().timing->d_time = double_or(member, 0.0);
                        motion().timing->has_hd = true;
                    }
                    break;
                case 'P':
                    if (is_number(member))
                        motion().p_value =
                            float_or(member, std::numeric_limits<float>::quiet_NaN());
                    break;
                case 'E': {
                    events_t events = read_events(member);
                    // An empty event list neither creates the motion nor clears events it already
                    // has.
                    if (!events.empty()) motion().events = std::move(events);
                    break;
                }
                default:
                    break;
            }
        }
    }
    // Done after the member loop because L may come before or after H and D. A positive L moves
    // both marks: L 0.2 with H 0.5 gives h_time 0.7. A negative L leaves them where they are and
    // only loses its sign: L -0.2 with H 0.5 gives l_time 0.2 and h_time 0.5.
    if (!entry || !entry->timing) return;
    timing_t& timing = *entry->timing;
    if (timing.l_time > 0) {
        timing.h_time += timing.l_time;
        timing.d_time += timing.l_time;
    } else if (timing.l_time < 0) {
        timing.l_time = -timing.l_time;
    }
}

void read_patterns(figure_record_t& record, const doc_node_t& value) {
    // An unusable value returns before anything is replaced, so definitions read earlier stay in
    // the record.
    if (!value.is_array() || value.size() == 0) return;
    auto defs = std::make_unique<pattern_defs_t>();
    // Element 0 names the material and the patterns start at element 1, so the pattern from
    // element i can land at entries[i - 1] at the highest; each skipped element moves the later
    // ones down.
    defs->material = text_of(value.at(0)).value_or(std::string());
    for (std::size_t i = 1; i < value.size(); ++i) {
        const doc_node_t element = value.at(i);
        if (element.is_array()) {
            if (element.size() < 2) continue;
            pattern_entry_def_t sequence;
            sequence.kind = 0;
            const doc_node_t images = element.at(0);
            if (images.is_array()) {
                // Images that are not text are left out, so the frame indices count the images
                // kept, not the elements written.
                for (std::size_t k = 0; k < images.size(); ++k)
                    if (const auto image = text_of(images.at(k))) sequence.images.push_back(*image);
            } else if (const auto image = text_of(images)) {
                sequence.images.push_back(*image);
            }
            const doc_node_t groups = element.at(1);
            for (std::size_t g = 0; g < groups.size(); ++g) {
                const doc_node_t group = groups.at(g);
                if (!group.is_array() || group.size() < 2) continue;
                const double seconds = double_or(group.at(0), 0.0);
                // Written as a negated comparison so that NaN is rejected along with zero and
                // negative times.
                if (!(seconds > 0)) continue;
                // One time serves every index after it: [0.1, 0, 1, 2] becomes three frames of 0.1
                // seconds showing images 0, 1 and 2. An unreadable index stays as -1, so its frame
                // keeps its time.
                for (std::size_t k = 1; k < group.size(); ++k)
                    sequence.frames.emplace_back(seconds, int_or(group.at(k), -1));
            }
            if (!sequence.frames.empty()) defs->entries.push_back(std::move(sequence));
        } else if (const auto image = text_of(element)) {
            pattern_entry_def_t single;
            single.kind = 1;
            single.image = *image;
            defs->entries.push_back(std::move(single));
        }
    }
    record.pattern_defs = std::move(defs);
}

// Names and shadow anchors are appended to what the record holds, while accessory anchors, locus
// and patterns replace or reset it. An option that occurs again for the same record therefore adds
// in the first two cases only.
void read_option(figure_record_t& record, char option, const doc_node_t& value) {
    switch (option) {
        case 'l':
            if (value.is_array()) {
                for (std::size_t i = 0; i < value.size(); ++i)
                    if (const auto name = text_of(value.at(i)))
                        record.locater_names.push_back(*name);
            } else if (const auto name = text_of(value)) {
                record.locater_names.push_back(*name);
            }
            break;
        case 's':
            if (value.is_array()) {
                for (std::size_t i = 0; i < value.size(); ++i)
                    if (const auto index = int_of(value.at(i)))
                        record.shadow_anchors.push_back(*index);
            } else if (const auto index = int_of(value)) {
                record.shadow_anchors.push_back(*index);
            }
            break;
        case 'a': {
            // Inner -1 values are kept so that each anchor stays at its position. A list with
            // nothing left after trimming resets the pointer, so a non-null accessory_anchors is
            // never empty.
            std::vector<std::int32_t> anchors;
            if (value.is_array()) {
                anchors = trimmed_indices(value);
            } else {
                const std::int32_t index = int_or(value, -1);
                if (index != -1) anchors.push_back(index);
            }
            if (anchors.empty())
                record.accessory_anchors.reset();
            else
                record.accessory_anchors = std::make_unique<std::vector<std::int32_t>>(anchors);
            break;
        }
        case 'r': {
            if (!value.is_array()) {
                record.locus_def.reset();
                break;
            }
            std::vector<std::int32_t> anchors;
            for (std::size_t i = 0; i < std::min<std::size_t>(2, value.size()); ++i)
                anchors.push_back(int_or(value.at(i), -1));
            while (!anchors.empty() && anchors.back() == -1) anchors.pop_back();
            // Since only trailing -1 values were removed, the second anchor decides: [4, -1] drops
            // the locus, whereas [-1, 4] keeps it with first_anchor -1.
            if (anchors.size() < 2) {
                record.locus_def.reset();
                break;
            }
            // An existing definition is updated in place: when the value holds just the two
            // anchors, texture, mode and repeat keep what they had.
            if (!record.locus_def) record.locus_def = std::make_unique<locus_def_t>();
            locus_def_t& locus = *record.locus_def;
            locus.first_anchor = anchors[0];
            locus.second_anchor = anchors[1];
            if (value.size() > 2) {
                if (const auto texture = text_of(value.at(2))) locus.texture = *texture;
                locus.mode = int_or(value.at(3), 0);
                locus.repeat = float_or(value.at(4), 1.0f);
            }
            break;
        }
        case 'f':
            read_patterns(record, value);
            break;
        default:
            break;
    }
}

}  // namespace

std::shared_ptr<figure_table_t> figure_table_t::get() {
    // A weak pointer, so this cache does not itself keep the table alive; callers must hold the
    // returned pointer for as long as they use records from it.
    static std::weak_ptr<figure_table_t> remembered;
    if (std::shared_ptr<figure_table_t> table = remembered.lock()) return table;
    auto table = std::make_shared<figure_table_t>();
    load_figure_table(*table);
    // Remembered only after loading, so a load that throws leaves no half-read table for the next
    // caller.
    remembered = table;
    return table;
}

figure_record_t& figure_table_t::record(std::uint32_t kind, const std::string& name) {
    // Both maps keep their elements in place when they grow, so the reference stays valid while
    // other records are added.
    return figures[kind][name];
}

const figure_record_t* figure_table_t::find(std::uint32_t kind, const std::string& name) const {
    // Looks up without operator[], which would insert an empty record and make an unknown figure
    // seem known.
    const auto by_kind = figures.find(kind);
    if (by_kind == figures.end()) return nullptr;
    const auto found = by_kind->second.find(name);
    return found == by_kind->second.end() ? nullptr : &found->second;
}

void read_figure_table(figure_table_t& table, const doc_node_t& root) {
    if (!root.is_object()) return;
    for (const auto& [kind_key, kind_value] : root.object()->members) {
        if (kind_key.size() != 1 || !kind_value.is_object()) continue;
        const char letter = kind_key[0];
        // Lower-case 'a', 's' and 'm' are translated to the part kinds; any other letter stands
        // for itself, so 'E' is already kKindEffect. Only 'a' and 's' get the two-digit variant
        // names.
        std::uint32_t kind = static_cast<std::uint8_t>(letter);
        std::int32_t name_style = 0, model_flag = 0;
        if (letter == 'a' || letter == 's') {
            kind = letter == 'a' ? kKindArticulated : kKindSprite;
            name_style = 1;
        } else if (letter == 'm') {
            kind = kKindModel;
            model_flag = 1;
        }
        for (const auto& [figure_name, figure_value] : kind_value.object()->members) {
            if (!figure_value.is_object()) continue;
            const auto& members = figure_value.object()->members;
            // Checked before record() because that call creates the record; a figure with no
            // members stays unknown to find().
            if (members.empty()) continue;
            figure_record_t& record = table.record(kind, std::string(figure_name));
            for (const auto& [key, value] : members) {
                // A dot and one letter is an option; any other key is a motion name. Style and
                // model flag are set with the motions, so a figure with options alone keeps both
                // at 0.
                if (key.size() == 2 && key[0] == '.') {
                    read_option(record, key[1], value);
                    continue;
                }
                record.name_style = name_style;
                record.model_flag = model_flag;
                // The subscript creates the map slot first, so a motion with no usable data
                // remains in the map as a null pointer. Code that walks or searches `motions` must
                // allow for that.
                read_motion(record.motions[std::string(key)], value);
            }
        }
    }
}

void load_figure_table(figure_table_t& table) {
    // Key case has to survive loading: read_motion matches upper-case letters and read_option
    // lower-case ones.
    const vdl_document_t document = vdl_load("btPuppet", /*lower_keys=*/false, /*raise=*/false);
    read_figure_table(table, document.root);
}

}  // namespace vessik::puppet
