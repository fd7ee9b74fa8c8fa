// Turns the current frame of a player's motion into drawable part states:
// key search and interpolation per attribute, part transforms composed with
// their parents', textured quads with colours and blend modes, draw order.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <mutex>

#include "core/any_config.h"
#include "graphics/articulated/articulated.h"
#include "graphics/articulated/articulated_resources.h"

namespace articulated {

namespace {

constexpr float kDegreesToRadians = -0.017453292f;  // also turns the sense
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The evaluated attributes of one part in one evaluation.
struct values_t {
    float pos[3] = {0, 0, 0};
    float rot[3] = {0, 0, 0};
    float scale[2] = {1, 1};
    float alpha = 1;
    float prio = 0;
    float pivot[2] = {0, 0};
    float anchor[2] = {0, 0};
    // NaN means that no size attribute was evaluated; EvaluateFrame then takes the cell's size for
    // that axis.
    float size[2] = {kNaN, kNaN};
    float uv_translate[2] = {0, 0};
    float uv_rotate = 0;
    float uv_scale[2] = {1, 1};
    float bounds_radius = kNaN;
    // hide starts true, so a part without a HIDE attribute counts as hidden unless it takes the
    // flag from its parent.
    bool flip_h = false, flip_v = false, hide = true, image_flip_h = false, image_flip_v = false;
    std::unique_ptr<colour_blend_t> colour;  // evaluated this frame
    bool has_offsets = false;
    vertex_offsets_t offsets;
};

// Arrays of evaluated values shared by every player, so that evaluation does
// not allocate per frame.
class ValuesPool {
public:
    // The array handed out is empty but keeps the capacity of its earlier use. An empty pool gives
    // a new array, which joins the pool when it is given back.
    std::vector<values_t> Take() {
        std::lock_guard hold(lock_);
        if (free_.empty()) return {};
        std::vector<values_t> array = std::move(free_.back());
        free_.pop_back();
        return array;
    }
    // Clearing before storing matters: the caller's resize then builds fresh default values
    // instead of reusing those of another player. It also runs before the lock is taken, so
    // destroying the elements does not hold up other threads.
    void Give(std::vector<values_t> array) {
        array.clear();
        std::lock_guard hold(lock_);
        free_.push_back(std::move(array));
    }

private:
    std::mutex lock_;
    std::vector<std::vector<values_t>> free_;
};

ValuesPool& Pool() {
    static ValuesPool pool;
    return pool;
}

// Leaves out untouched on failure, so callers can preset a default and ignore the result, as
// ReadCorner does with the rate.
bool ToFloat(const any::CAny& value, float* out) {
    const any::CAny converted = config_value_to_float(value);
    if (converted.kind() != any::CAny::kFloat) return false;
    *out = converted.AsFloat();
    return true;
}

bool ToInt(const any::CAny& value, std::int64_t* out) {
    const any::CAny converted = config_value_to_int64(value);
    if (converted.kind() != any::CAny::kInt64) return false;
    *out = converted.AsInt64();
    return true;
}

// The keys around frame f and the position between them.
struct key_span_t {
    const SsKeyframe* left = nullptr;
    const SsKeyframe* right = nullptr;
    float t = 0;
    // t is 0 on the left key itself, before the first key, and after a key without interpolation.
    // In those cases the left value is used as it stands.
    bool interpolates() const { return right != nullptr && t != 0; }
};

// Finds the last key at or before f and the next one after it. With linear keys at 0 and 10, frame
// 4 gives t = 0.4. After the last key right stays null, and an attribute without keys leaves left
// null, which callers must test.
key_span_t FindKeys(const SsAttribute& attribute, std::int32_t f) {
    key_span_t span;
    const auto& index = attribute.keyIndex;
    if (index.empty()) return span;
    auto after = index.upper_bound(f);
    // Before the first key, that key's value is held backwards with t = 0. HIDE must not work that
    // way, so ApplyAttribute compares the key's time itself.
    if (after == index.begin()) {
        span.left = after->second;
        return span;
    }
    span.left = std::prev(after)->second;
    if (after != index.end()) span.right = after->second;
    if (span.right == nullptr || span.left->ipType == kSsIpNone) return span;
    // Keeps the division below from having a zero or negative divisor.
    if (span.left->time >= span.right->time) {
        span.t = 1;
    } else {
        span.t = std::min(static_cast<float>(f - span.left->time) /
                              static_cast<float>(span.right->time - span.left->time),
                          1.0f);
    }
    return span;
}

// Works on a copy because the key belongs to project data shared between players. The key times
// are added for the bezier case, which solves for time.
SsCurve CurveOf(const key_span_t& span) {
    SsCurve curve = span.left->curve;
    if (span.right != nullptr) {
        curve.startKeyTime = static_cast<float>(span.left->time);
        curve.endKeyTime = static_cast<float>(span.right->time);
    }
    return curve;
}

// The attribute's float at the span; false, leaving `out`, when a key's value
// is no number.
bool FloatAt(const key_span_t& span, float* out) {
    float a = 0;
    if (!ToFloat(span.left->value, &a)) return false;
    if (!span.interpolates()) {
        *out = a;
        return true;
    }
    float b = 0;
    if (!ToFloat(span.right->value, &b)) return false;
    *out = InterpolateValue(span.left->ipType, span.t, a, b, CurveOf(span));
    return true;
}

// Between two keys the flag is interpolated as a number and compared with 0.5. Going linearly from
// 0 at frame 0 to 1 at frame 10, frame 5 is still false and frame 6 is true. A value that does not
// convert leaves out as it was.
void BoolAt(const key_span_t& span, bool* out) {
    if (!span.interpolates()) {
        const any::CAny value = config_value_to_bool(span.left->value);
        if (value.kind() == any::CAny::kBool) *out = value.AsBool();
        return;
    }
    float v = 0;
    if (FloatAt(span, &v)) *out = v > 0.5f;
}

colour_blend_t BlendAt(const key_span_t& span) {
    colour_blend_t left = ParseColourBlend(span.left->value);
    if (!span.interpolates()) return left;
    colour_blend_t right = ParseColourBlend(span.right->value);
    // The left key decides the result's target and blend as well as how many corners are
    // interpolated. A target other than 0 or 1 gives no corners, and the left key is returned
    // unchanged.
    const int corners = left.target == 0 ? 1 : left.target == 1 ? 4 : 0;
    if (right.target != left.target) {
        // Brings the right key to the left key's layout. A whole colour is spread to the four
        // corners. Four corner colours become one by taking the largest value per channel, so reds
        // of 0.2, 0.8, 0.5 and 0.1 give 0.8.
        if (right.target == 0) {
            for (int c = 1; c < 4; ++c) right.corners[c] = right.corners[0];
        } else if (right.target == 1) {
            std::array<float, 5> most = right.corners[0];
            for (const auto& corner : right.corners)
                for (int i = 0; i < 5; ++i) most[i] = std::max(most[i], corner[i]);
            right.corners.fill(most);
        }
    }
    const SsCurve curve = CurveOf(span);
    for (int c = 0; c < corners; ++c)
        for (int i = 0; i < 5; ++i)
            left.corners[c][i] = InterpolateValue(span.left->ipType, span.t, left.corners[c][i],
                                                  right.corners[c][i], curve);
    return left;
}

bool OffsetsAt(const key_span_t& span, vertex_offsets_t* out) {
    const vertex_offsets_t left = ParseVertexOffsets(span.left->value);
    if (!span.interpolates()) {
        *out = left;
        return true;
    }
    const vertex_offsets_t right = ParseVertexOffsets(span.right->value);
    // A NaN first offset marks a key without offsets. If one of the two keys is such, the other is
    // held unblended, since interpolating with NaN would spoil the corners. If both are, false
    // tells the caller that the part has no offsets.
    const bool left_valid = !std::isnan(left.d[0]), right_valid = !std::isnan(right.d[0]);
    if (left_valid && right_valid) {
        const SsCurve curve = CurveOf(span);
        for (int i = 0; i < 8; ++i)
            out->d[i] = InterpolateValue(span.left->ipType, span.t, left.d[i], right.d[i], curve);
        return true;
    }
    if (!left_valid && !right_valid) return false;
    *out = left_valid ? left : right;
    return true;
}

// A cell name as text. The value reader turns a text of digits (and signs
// and points) into a number, so such a name comes back in its shortest
// decimal form: "12" stays "12".
std::string CellName(const any::CAny& value) {
    switch (value.kind()) {
        case any::CAny::kText:
            return value.AsText();
        case any::CAny::kFloat: {
            char text[32];
            const auto [end, error] =
                std::to_chars(std::begin(text), std::end(text), value.AsFloat());
            return error == std::errc() ? std::string(text, end) : std::string();
        }
        default:
            return {};
    }
}

// The cell a CELL key names: by its map index first, then by name anywhere.
void ApplyCell(const SsAnimePack& pack, part_state_t& state, const SsKeyframe& key) {
    // The state lives across frames, so while the same key stays in force the cell found earlier
    // remains and no name is looked up. Key addresses can be compared because the keys stay in the
    // project.
    if (state.applied_cell_key == &key) return;
    state.applied_cell_key = &key;
    std::int64_t index = -1;
    std::string name;
    const any::CAny& value = key.value;
    if (value.kind() == any::CAny::kTable) {
        const any::CAny& map_id = value.Member("mapId");
        // An index of -1 skips the lookup by map and leaves the search by name through the pack's
        // maps.
        if (map_id.kind() != any::CAny::kEmpty && !ToInt(map_id, &index)) index = -1;
        name = CellName(value.Member("name"));
    } else {
        name = CellName(value);
    }
    if (index == state.cell_map_index && state.cell != nullptr && state.cell->name == name) return;
    // The map is already the current one, so just the cell is changed. When the name is missing
    // there, the old cell stays and the other maps are not searched.
    if (state.cell_map != nullptr && index == state.cell_map_index) {
        if (const SsCell* cell = FindCell(*state.cell_map, name)) state.cell = cell;
        return;
    }
    const auto& maps = pack.cellMaps;
    if (index >= 0 && static_cast<std::size_t>(index) < maps.size() && maps[index] != nullptr) {
        if (const SsCell* cell = FindCell(*maps[index], name)) {
            state.cell_map_index = static_cast<std::int32_t>(index);
            state.cell_map = maps[index];
            state.cell = cell;
            return;
        }
    }
    // Maps are tried in pack order and the first one holding the name wins. With no match the
    // state keeps its earlier cell and map, or stays without one and is not drawn.
    for (std::size_t i = 0; i < maps.size(); ++i) {
        if (maps[i] == nullptr) continue;
        if (const SsCell* cell = FindCell(*maps[i], name)) {
            state.cell_map_index = static_cast<std::int32_t>(i);
            state.cell_map = maps[i];
            state.cell = cell;
            return;
        }
    }
}

// Stores a number in the field of its tag. Vertical position and anchor change sign, and angles
// become radians with the sense reversed, so a POSY of 10 is stored as -10 and a rotation of 90
// degrees as about -1.571.
void ApplyFloat(std::int32_t tag, float v, values_t& out) {
    switch (tag) {
        case kSsPosX:
            out.pos[0] = v;
            break;
        case kSsPosY:
            out.pos[1] = -v;
            break;
        case kSsPosZ:
            out.pos[2] = v;
            break;
        case kSsRotX:
            out.rot[0] = v * kDegreesToRadians;
            break;
        case kSsRotY:
            out.rot[1] = v * kDegreesToRadians;
            break;
        case kSsRotZ:
            out.rot[2] = v * kDegreesToRadians;
            break;
        case kSsSclX:
            out.scale[0] = v;
            break;
        case kSsSclY:
            out.scale[1] = v;
            break;
        case kSsAlph:
            out.alpha = v;
            break;
        case kSsPrio:
            out.prio = v;
            break;
        case kSsPvtX:
            out.pivot[0] = v;
            break;
        case kSsPvtY:
            out.pivot[1] = v;
            break;
        case kSsAncX:
            out.anchor[0] = v;
            break;
        case kSsAncY:
            out.anchor[1] = -v;
            break;
        case kSsSizX:
            out.size[0] = v;
            break;
        case kSsSizY:
            out.size[1] = v;
            break;
        case kSsUvtX:
            out.uv_translate[0] = v;
            break;
        case kSsUvtY:
            out.uv_translate[1] = v;
            break;
        case kSsUvrZ:
            out.uv_rotate = v * kDegreesToRadians;
            break;
        case kSsUvsX:
            out.uv_scale[0] = v;
            break;
        case kSsUvsY:
            out.uv_scale[1] = v;
            break;
        case kSsBndr:
            out.bounds_radius = v;
            break;
        default:
            break;
    }
}

// Doubles as the test for a boolean tag: null sends ApplyAttribute on to the numeric path.
bool* BoolField(std::int32_t tag, values_t& out) {
    switch (tag) {
        case kSsFlpH:
            return &out.flip_h;
        case kSsFlpV:
            return &out.flip_v;
        case kSsHide:
            return &out.hide;
        case kSsIflH:
            return &out.image_flip_h;
        case kSsIflV:
            return &out.image_flip_v;
        default:
            return nullptr;
    }
}

void ApplyAttribute(const SsAnimePack& pack, const SsAttribute& attribute, std::int32_t f,
                    part_state_t& state, values_t& out) {
    const std::int32_t tag = attribute.tag;
    // Relies on the order of the enum: tags below kSsUser are evaluated, while user data and the
    // -1 of an unknown tag are passed over.
    if (tag < 0 || tag >= kSsUser) return;
    const key_span_t span = FindKeys(attribute, f);
    if (span.left == nullptr) return;
    if (tag == kSsCell) {
        // Cells are not interpolated; the left key holds until the next one is reached.
        ApplyCell(pack, state, *span.left);
    } else if (tag == kSsVcol) {
        out.colour = std::make_unique<colour_blend_t>(BlendAt(span));
    } else if (tag == kSsVert) {
        out.has_offsets = OffsetsAt(span, &out.offsets);
    } else if (bool* field = BoolField(tag, out)) {
        // A part stays hidden before its first HIDE key.
        if (tag != kSsHide || f >= span.left->time) BoolAt(span, field);
    } else {
        float v = 0;
        if (FloatAt(span, &v)) ApplyFloat(tag, v, out);
    }
}

// The ids follow a different order from the file's types, with add as 2, sub as 3 and mul as 4.
// ParseColourBlend yields the same numbers, which BlendCorner switches on.
std::int32_t BlendIdOf(std::int32_t alpha_blend_type) {
    switch (alpha_blend_type) {
        case 0:
            return 1;  // mix
        case 1:
            return 4;  // mul
        case 2:
            return 2;  // add
        case 3:
            return 3;  // sub
        default:
            return 0;
    }
}

void SetTextureCoordinates(part_state_t& state) {
    auto& v = state.vertices;
    if (state.cell == nullptr || state.cell_map == nullptr) {
        for (auto& vertex : v) vertex.u = vertex.v = 0;
        return;
    }
    const SsCell& cell = *state.cell;
    const SsVector2 scale = state.cell_map->uvScale;
    // Pixel edges times the scale give texture coordinates. A cell at x = 64, 32 wide, in a
    // picture 256 wide with a scale of 1/256, runs from 0.25 to 0.375.
    const float ul = cell.pos.x * scale.x, ur = (cell.pos.x + cell.size.x) * scale.x;
    const float vt = cell.pos.y * scale.y, vb = (cell.pos.y + cell.size.y) * scale.y;
    const std::array<std::array<float, 2>, 4> plain = {{{ul, vt}, {ur, vt}, {ul, vb}, {ur, vb}}};
    // A rotated cell lies a quarter turn round in the picture: the quad's top edge, from left to
    // right, reads the cell's left edge from bottom to top. The entries follow the corner order
    // left-top, right-top, left-bottom, right-bottom.
    const std::array<std::array<float, 2>, 4> rotated = {{{ul, vb}, {ul, vt}, {ur, vb}, {ur, vt}}};
    const auto& corners = cell.rotated ? rotated : plain;
    for (int i = 0; i < 4; ++i) {
        v[i].u = corners[i][0];
        v[i].v = corners[i][1];
    }
    v[4].u = ul + (ur - ul) / 2;
    v[4].v = vt + (vb - vt) / 2;
}

void PlaceCorners(part_state_t& state, const values_t& values, float w, float h) {
    std::array<gpu::Vector3, 5> local = {
        {{0, 0, 0}, {w, 0, 0}, {0, h, 0}, {w, h, 0}, {w / 2, h / 2, 0}}};
    // The offsets move the corners in the part's own space, before the quad matrix applies. The
    // centre becomes the mean of the four moved corners, so that it follows the deformation.
    if (state.deformed) {
        gpu::Vector3 sum{0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            local[i].x += values.offsets.d[i * 2];
            local[i].y += values.offsets.d[i * 2 + 1];
            sum = sum + local[i];
        }
        local[4] = sum * 0.25f;
    }
    // The centre is left as it was on an undeformed part, so corners[4] must not be read unless
    // deformed is set.
    const int count = state.deformed ? 5 : 4;
    for (int i = 0; i < count; ++i)
        state.corners[i] = gpu::Vec3TransformCoord(local[i], state.quad);
}

// Builds the matrix from a w by h rectangle, with its origin at left-top, to the figure's space. A
// matrix multiplied on the right acts later, so the steps apply in the order written: image flips,
// pivot, part flips, part transform.
gpu::Matrix QuadMatrix(const part_state_t& state, const values_t& values, float w, float h) {
    using namespace gpu;
    Matrix q = MatrixIdentity();
    // Mirrors about the middle of the rectangle, taking x to w - x, so the picture turns over
    // while the area it covers stays the same.
    if (values.image_flip_h)
        q = MatrixMultiply(MatrixMultiply(MatrixMultiply(q, MatrixTranslation(-w / 2, 0, 0)),
                                          MatrixScaling(-1, 1, 1)),
                           MatrixTranslation(w / 2, 0, 0));
    if (values.image_flip_v)
        q = MatrixMultiply(MatrixMultiply(MatrixMultiply(q, MatrixTranslation(0, -h / 2, 0)),
                                          MatrixScaling(1, -1, 1)),
                           MatrixTranslation(0, h / 2, 0));
    const float px = state.cell ? state.cell->pivot.x : 0,
                py = state.cell ? state.cell->pivot.y : 0;
    // Pivots are fractions of the size measured from the centre, with y upwards. A pivot of 0, 0
    // puts the centre on the origin; with w = 100, an x pivot of 0.5 moves the quad by -100 and
    // puts its right edge there.
    q = MatrixMultiply(q, MatrixTranslation(-(0.5f + px + values.pivot[0]) * w,
                                            -(0.5f - py - values.pivot[1]) * h, 0));
    // These flips come after the pivot shift and so mirror about the pivot: an off-centre part
    // changes sides. They go into the quad and not into state.transform, so children are not
    // mirrored with it.
    if (values.flip_h) q = MatrixMultiply(q, MatrixScaling(-1, 1, 1));
    if (values.flip_v) q = MatrixMultiply(q, MatrixScaling(1, -1, 1));
    return MatrixMultiply(q, state.transform);
}

// Clamps first, because add and sub blends can leave the range 0 to 1. Inside it the value is
// rounded, so 0.5 gives 128.
std::uint8_t ChannelByte(float x) {
    if (x >= 1) return 255;
    if (x <= 0) return 0;
    return static_cast<std::uint8_t>(x * 255.0f + 0.5f);
}

std::uint32_t PackColour(const std::array<float, 4>& rgba) {
    return std::uint32_t(ChannelByte(rgba[3])) << 24 | std::uint32_t(ChannelByte(rgba[0])) << 16 |
           std::uint32_t(ChannelByte(rgba[1])) << 8 | ChannelByte(rgba[2]);
}

// Blends one corner with the figure's colour; k is a blend id, and ids other than 2, 3 and 4 mix.
// At rate 0.25, a channel of 1 over a base of 0.5 gives 0.25 + 0.75 * 0.5 = 0.625. Alpha goes
// through the same formula before it is scaled by a, and the result is not clamped here.
std::array<float, 4> BlendCorner(const std::array<float, 5>& corner, std::int32_t k,
                                 const std::array<float, 4>& base, float a) {
    const float rate = corner[4];
    std::array<float, 4> out;
    for (int i = 0; i < 4; ++i) {
        const float c = rate * corner[i];
        switch (k) {
            case 2:
                out[i] = c + base[i];
                break;
            case 3:
                out[i] = base[i] - c;
                break;
            case 4:
                out[i] = c * base[i];
                break;
            default:
                out[i] = c + (1 - rate) * base[i];
                break;
        }
    }
    out[3] *= a;
    return out;
}

// 0xAARRGGBB from an integer or a hexadecimal text.
bool ColourOf(const any::CAny& value, std::array<float, 4>* rgba) {
    std::uint32_t argb = 0;
    if (value.kind() == any::CAny::kInt64) {
        argb = static_cast<std::uint32_t>(value.AsInt64());
    } else if (value.kind() == any::CAny::kUint64) {
        argb = static_cast<std::uint32_t>(value.AsUint64());
    } else if (value.kind() == any::CAny::kText) {
        // The text is read as alpha, red, green, blue: "80FF0000" is pure red with an alpha of
        // about 0.502. Text that does not start with a hexadecimal number gives 0, transparent
        // black.
        argb = static_cast<std::uint32_t>(std::strtoul(value.AsText().c_str(), nullptr, 16));
    } else {
        return false;
    }
    constexpr float kPerLevel = 0.003921569f;
    *rgba = {float((argb >> 16) & 0xFF) * kPerLevel, float((argb >> 8) & 0xFF) * kPerLevel,
             float(argb & 0xFF) * kPerLevel, float(argb >> 24) * kPerLevel};
    return true;
}

// Colour and rate are read independently, and whatever is missing keeps the value already in the
// corner, which starts as opaque white at rate 1.
void ReadCorner(const any::CAny& entry, std::array<float, 5>& corner) {
    if (entry.kind() != any::CAny::kTable) return;
    std::array<float, 4> rgba;
    if (ColourOf(entry.Member("rgba"), &rgba)) std::copy(rgba.begin(), rgba.end(), corner.begin());
    ToFloat(entry.Member("rate"), &corner[4]);
}

// An integer, or a text named in `names`; false otherwise.
bool EnumOf(const any::CAny& value, std::initializer_list<std::pair<const char*, int>> names,
            std::int32_t* out) {
    if (value.kind() == any::CAny::kText) {
        for (const auto& [text, id] : names)
            if (value.AsText() == text) {
                *out = id;
                return true;
            }
        return false;
    }
    std::int64_t number = 0;
    // Numbers are taken without a range check, so callers have to cope with ids outside the named
    // ones. An empty value is turned away first, which leaves the caller's default in place.
    if (value.kind() == any::CAny::kEmpty || !ToInt(value, &number)) return false;
    *out = static_cast<std::int32_t>(number);
    return true;
}

// The order must match the corner arrays of colours, offsets and vertices, which are indexed with
// the same numbers.
constexpr const char* kCornerKeys[4] = {"LT", "RT", "LB", "RB"};

// A corner offset: "x y" (y may be missing) or an array of two numbers.
bool OffsetOf(const any::CAny& value, float* x, float* y) {
    if (value.kind() == any::CAny::kText) {
        const char* text = value.AsText().c_str();
        char* end = nullptr;
        *x = std::strtof(text, &end);
        if (end == text) return false;
        const char* rest = end;
        *y = std::strtof(rest, &end);
        // A lone number moves the corner sideways: "3" gives 3, 0 and "3 -2" gives 3, -2.
        if (end == rest) *y = 0;
        return true;
    }
    if (value.kind() == any::CAny::kArray && value.AsArray().size() >= 2)
        return ToFloat(value.AsArray()[0], x) && ToFloat(value.AsArray()[1], y);
    if (ToFloat(value, x) && value.kind() != any::CAny::kEmpty) {
        *y = 0;
        return true;
    }
    return false;
}

// Orders the draw list by sort key, keeping the order of equal keys. An
// insertion sort: the lists are short and mostly in order already, and unlike
// std::stable_sort it takes no buffer every frame.
void StableSortByKey(std::vector<part_state_t*>& list) {
    for (std::size_t i = 1; i < list.size(); ++i) {
        part_state_t* moving = list[i];
        std::size_t j = i;
        // The strict comparison stops at an equal key, which is what keeps equal parts in their
        // earlier order. For keys 1, 3, 2 the last step shifts 3 up and puts 2 in its place.
        for (; j > 0 && moving->sort_key < list[j - 1]->sort_key; --j) list[j] = list[j - 1];
        list[j] = moving;
    }
}

}  // namespace

bool vertex_offsets_t::deforms() const {
    // Tested first because NaN differs from 0 and would otherwise count as a deformation. Offsets
    // that are all zero do not count either, so such a part is treated as a plain quad.
    if (std::isnan(d[0])) return false;
    return std::any_of(d.begin(), d.end(), [](float v) { return v != 0; });
}

// Blends a and b by the left key's kind; a kind without a case here holds a until the next key.
float InterpolateValue(std::int32_t ip_type, float t, float a, float b, const SsCurve& c) {
    switch (ip_type) {
        case kSsIpLinear:
            return a + (b - a) * t;
        case kSsIpHermite: {
            const float t2 = t * t, t3 = t2 * t;
            // The curve values act as absolute handle positions, and their distances from a and b
            // are the tangents. At t = 0 the result is a, and at t = 1 it is b.
            return (2 * t3 - 3 * t2 + 1) * a + (3 * t2 - 2 * t3) * b +
                   (t3 - 2 * t2 + t) * (c.startValue - a) + (t3 - t2) * (c.endValue - b);
        }
        case kSsIpBezier: {
            const float s = c.startKeyTime, e = c.endKeyTime;
            const float x = s + (e - s) * t;
            // The handles are offsets from their own key, in time here and in value in the return
            // below, unlike the hermite case.
            const float p1 = s + c.startTime, p2 = e + c.endTime;
            auto curve_x = [&](float u) {
                const float v = 1 - u;
                return v * v * v * s + 3 * v * v * u * p1 + 3 * v * u * u * p2 + u * u * u * e;
            };
            // The curve is given by u and not by time, so u is found by halving: the first guess
            // is 0.25 or 0.75, then steps from 1/8 down to 1/512 move towards x. Where the curve's
            // time rises steadily, u ends within 1/512 of the solution.
            float u = curve_x(0.5f) > x ? 0.25f : 0.75f;
            for (float d = 0.125f; d >= 0.001953125f; d *= 0.5f) u += curve_x(u) > x ? -d : d;
            const float v = 1 - u;
            return v * v * v * a + 3 * v * v * u * (a + c.startValue) +
                   3 * v * u * u * (b + c.endValue) + u * u * u * b;
        }
        // From 0 to 8, halfway gives 2 when accelerating and 6 when decelerating.
        case kSsIpAcceleration:
            return a + (b - a) * t * t;
        case kSsIpDeceleration:
            return a + (b - a) * (1 - (1 - t) * (1 - t));
        default:
            return a;
    }
}

colour_blend_t ParseColourBlend(const any::CAny& value) {
    colour_blend_t blend;
    // A key that is no table gives the defaults: target 0, blend 0 and white corners at rate 1.
    if (value.kind() != any::CAny::kTable) return blend;
    EnumOf(value.Member("target"), {{"whole", 0}, {"vertex", 1}}, &blend.target);
    EnumOf(value.Member("blendType"), {{"mix", 1}, {"mul", 4}, {"add", 2}, {"sub", 3}},
           &blend.blend);
    // A whole colour fills corner 0 alone, so readers of a target 0 blend must not rely on the
    // other three.
    if (blend.target == 1) {
        for (int c = 0; c < 4; ++c) ReadCorner(value.Member(kCornerKeys[c]), blend.corners[c]);
    } else if (blend.target == 0) {
        ReadCorner(value.Member("color"), blend.corners[0]);
    }
    return blend;
}

vertex_offsets_t ParseVertexOffsets(const any::CAny& value) {
    vertex_offsets_t offsets;
    if (value.kind() != any::CAny::kTable) return offsets;
    for (int c = 0; c < 4; ++c) {
        float x = 0, y = 0;
        // A skipped corner keeps its default of 0, 0, except LT, whose dx default is NaN. Without
        // LT the whole key therefore counts as having no offsets.
        if (!OffsetOf(value.Member(kCornerKeys[c]), &x, &y)) continue;
        offsets.d[c * 2] = x;
        // The sign changes as it does for POSY, so that offsets point the same way as positions.
        offsets.d[c * 2 + 1] = -y;
    }
    return offsets;
}

// Reads state.deformed to decide whether the centre vertex gets a colour, so that flag must be set
// before the call. The part's alpha, which already holds its parents', is multiplied by the
// player's opacity.
void ComputeVertexColours(const CArticulated& player, part_state_t& state) {
    const float a = state.alpha * player.opacity;
    const std::uint32_t c = player.colour;
    const int count = state.deformed ? 5 : 4;
    const colour_blend_t* blend = state.colour_blend.get();
    if (blend == nullptr) {
        std::uint32_t colour = c;
        if (a != 1) {
            // Scales just the alpha byte and rounds it: 255 at a = 0.5 gives 128. The clamp keeps
            // an opacity above 1 from overflowing into other bits.
            const float alpha = std::floor(float(c >> 24) * a + 0.5f);
            colour = (c & 0x00FFFFFF) | std::uint32_t(std::clamp(alpha, 0.0f, 255.0f)) << 24;
        }
        for (int i = 0; i < count; ++i) state.vertices[i].colour = colour;
        return;
    }
    const std::array<float, 4> base = {float((c >> 16) & 0xFF) / 255, float((c >> 8) & 0xFF) / 255,
                                       float(c & 0xFF) / 255, float(c >> 24) / 255};
    if (blend->target != 1) {
        const std::uint32_t colour =
            PackColour(BlendCorner(blend->corners[0], blend->blend, base, a));
        for (int i = 0; i < count; ++i) state.vertices[i].colour = colour;
        return;
    }
    std::array<float, 4> sum = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const auto rgba = BlendCorner(blend->corners[i], blend->blend, base, a);
        state.vertices[i].colour = PackColour(rgba);
        // Sums the unpacked channels, so the centre is the mean of the four corners before they
        // are clamped and rounded.
        for (int k = 0; k < 4; ++k) sum[k] += rgba[k];
    }
    if (state.deformed) {
        for (float& s : sum) s *= 0.25f;
        state.vertices[4].colour = PackColour(sum);
    }
}

// Creates the states of the current animation, parents first, because EvaluateFrame reads a
// parent's results in a single forward pass. Both lists are emptied first, since draw_list points
// into states. Cells and colours found for the previous motion go with the old states.
void CArticulated::BuildPartStates() {
    states.clear();
    draw_list.clear();
    needs_evaluation = true;
    if (animation == nullptr) return;
    const auto& animes = animation->partAnimes;
    std::vector<const part_state_t*> state_of(animes.size(), nullptr);
    std::vector<bool> handled(animes.size(), false);
    auto index_of = [&](const SsPartAnime* anime) {
        for (std::size_t i = 0; i < animes.size(); ++i)
            if (animes[i].get() == anime) return i;
        return animes.size();
    };
    // Parents come before their children. A parent link that never gets
    // handled (a cycle) stops deferring after as many passes as there are
    // part animations, and its children become roots.
    for (std::size_t pass = 0; pass <= animes.size(); ++pass) {
        bool deferred = false;
        for (std::size_t i = 0; i < animes.size(); ++i) {
            if (handled[i]) continue;
            const SsPartAnime& anime = *animes[i];
            // The list's size stands for no parent, which also covers a parent that is not in this
            // animation.
            const std::size_t parent = anime.parent ? index_of(anime.parent) : animes.size();
            const bool last_pass = pass == animes.size();
            // A parent handled earlier in the same pass is enough, so a list with parents first
            // takes one pass. A chain of three stored child first takes three.
            if (parent < animes.size() && !handled[parent] && !last_pass) {
                deferred = true;
                continue;
            }
            handled[i] = true;
            // Already marked as handled, so its children do not wait for it; with no state in
            // state_of they become roots.
            if (anime.part == nullptr) continue;
            auto state = std::make_unique<part_state_t>();
            state->part = anime.part;
            state->anime = &anime;
            state->parent = parent < animes.size() && !last_pass ? state_of[parent] : nullptr;
            state->index = states.size();
            // This pointer stays valid as the vector grows, since the vector moves the owning
            // pointers and not the states.
            state_of[i] = state.get();
            states.push_back(std::move(state));
        }
        if (!deferred) break;
    }
}

void CArticulated::EvaluateFrame() {
    needs_evaluation = false;
    draw_list.clear();
    if (states.empty() || pack == nullptr) return;
    std::vector<values_t> values = Pool().Take();
    values.resize(states.size());
    for (std::size_t i = 0; i < states.size(); ++i) {
        part_state_t& state = *states[i];
        values_t& v = values[i];
        const SsPart& part = *state.part;
        const part_state_t* parent = state.parent;
        // The parent comes earlier in the list, so its rates are already set for this evaluation.
        // Parts that inherit from their parents thus all reach the nearest ancestor with rates of
        // its own, or the root.
        state.rates = part.inheritType == 0 && parent ? parent->rates : &part.inheritRates;
        for (const auto& attribute : state.anime->attributes)
            ApplyAttribute(*pack, *attribute, frame, state, v);
        using namespace gpu;
        // Scale, then rotation, then translation, and after them the parent's complete transform,
        // so a child moves, turns and scales with its parent.
        state.transform =
            MatrixMultiply(MatrixMultiply(MatrixScaling(v.scale[0], v.scale[1], 1),
                                          MatrixRotationYawPitchRoll(v.rot[1], v.rot[0], v.rot[2])),
                           MatrixTranslation(v.pos[0], v.pos[1], v.pos[2]));
        if (parent) state.transform = MatrixMultiply(state.transform, parent->transform);
        // Width and height are settled separately, so a size key for one axis leaves the other at
        // the cell's size. Without a cell it is 0.
        const float w = !std::isnan(v.size[0]) ? v.size[0] : state.cell ? state.cell->size.x : 0;
        const float h = !std::isnan(v.size[1]) ? v.size[1] : state.cell ? state.cell->size.y : 0;
        state.quad = QuadMatrix(state, v, w, h);
        state.blend_id = BlendIdOf(part.alphaBlendType);
        // Moved out because the values go back to the pool at the end, while drawing still needs
        // the blend.
        if (v.colour) state.colour_blend = std::move(v.colour);
        state.alpha = v.alpha * (parent ? parent->alpha : 1.0f);
        state.sort_key = v.prio;
        // With a HIDE rate above 0.5 the parent's evaluated flag replaces the part's own. It is
        // ready because parents come first.
        const bool hidden =
            parent && (*state.rates)[kSsHide] > 0.5f ? values[parent->index].hide : v.hide;
        state.drawn = part.show && state.cell_map != nullptr && !hidden;
        // Skips just the vertex work. Transform and alpha are set by now, since a hidden part or
        // one without a cell map may have visible children.
        if (!state.drawn) continue;
        state.deformed = v.has_offsets && v.offsets.deforms();
        ComputeVertexColours(*this, state);
        SetTextureCoordinates(state);
        PlaceCorners(state, v, w, h);
        draw_list.push_back(&state);
    }
    if (draw_list.size() >= 2) {
        // Mode 0 sorts by priority and mode 1 by depth; with another mode the parts stay in the
        // order of states, parents first.
        const std::int32_t mode =
            animation->ownSettings ? animation->settings.sortMode : pack->settings.sortMode;
        if (mode == 0) {
            // The small addition absorbs interpolation error before rounding down: 4.9995 becomes
            // 5, while 4.7 becomes 4. Parts with the same whole priority then keep their order.
            for (part_state_t* state : draw_list)
                state->sort_key = std::floor(state->sort_key + 0.001f);
            StableSortByKey(draw_list);
        } else if (mode == 1) {
            // Row 3, column 2 holds the z translation of the finished quad, parents included, and
            // replaces the priority stored earlier.
            for (part_state_t* state : draw_list) state->sort_key = state->quad(3, 2);
            StableSortByKey(draw_list);
        }
    }
    vertices_stale = true;
    Pool().Give(std::move(values));
}

}  // namespace articulated
