// Title items: reading their files, building them cell by cell, animating
// and drawing them.
#include "scenario/title/title_item.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "app/frame_hooks.h"
#include "app/settings_values.h"
#include "core/log.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_log.h"
#include "graphics/sprites/balloon.h"
#include "platform/gpu/device.h"
#include "scenario/title/title_curves.h"
#include "scenario/title/title_flags.h"
#include "scenario/title/title_screen.h"
#include "vlib/file_access.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace {

// Picture names, script and label each take one such field in an item record. A name may fill all
// 32 bytes, and then has no NUL.
constexpr std::size_t kNameField = 32;
// Names after formatting hold at most this many characters.
constexpr std::size_t kMaxFileName = 259;
// A longer width or precision is no conversion: it is copied as it stands.
constexpr std::ptrdiff_t kMaxFieldDigits = 3;
// A record visits at most this many cells, whatever its counts and limit
// say, so that a damaged file cannot keep the title busy for minutes.
constexpr std::int64_t kMaxCellsPerRecord = 1024;
constexpr float kTwoPi = 6.2831855f;

// The shadow colour, fixed at the first shadowed draw of the run.
std::optional<std::array<float, 4>> g_shadow_colour;

// Reads the fields of one record at fixed byte offsets. Nothing is checked against the end of the
// span, so the caller must pass a whole record.
struct record_reader_t {
    std::span<const std::uint8_t> bytes;
    std::int32_t I32(std::size_t at) const {
        std::uint32_t value = 0;
        // Built from the highest byte down, so the file is little-endian whatever the machine: the
        // bytes 01 02 00 00 give 513.
        for (int i = 3; i >= 0; --i) value = value << 8 | bytes[at + i];
        return static_cast<std::int32_t>(value);
    }
    float F32(std::size_t at) const {
        const std::uint32_t bits = static_cast<std::uint32_t>(I32(at));
        float value;
        // The bits are copied, not converted: the file holds the float's own representation.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A name field: up to its NUL (or the whole field without one); "*"
    // at its start means none.
    std::string Name(std::size_t at) const {
        const auto* text = reinterpret_cast<const char*>(bytes.data() + at);
        std::string name(text, strnlen(text, kNameField));
        if (!name.empty() && name.front() == '*') name.clear();
        return name;
    }
};

// The last float ends at byte 48, so the entry size must be at least that.
TitleAnimEntry ReadAnim(record_reader_t r) {
    TitleAnimEntry e;
    e.id = r.I32(0);
    e.flags = r.I32(4);
    e.start = r.F32(8);
    e.duration = r.F32(12);
    e.elapsed = r.F32(16);
    e.kind = r.I32(20);
    e.curve = r.I32(24);
    e.reverse = r.I32(28);
    for (int k = 0; k < 4; ++k) e.p[k] = r.F32(32 + 4 * k);
    return e;
}

// The offsets are the file format. The last field ends at byte 252, so the record size must be at
// least that; a field added in between would shift all that follow.
TitleItemRecord ReadRecord(record_reader_t r) {
    TitleItemRecord record;
    record.id = r.I32(0);
    for (int k = 0; k < 3; ++k) record.pictures[k] = r.Name(4 + kNameField * k);
    record.layer = r.I32(100);
    record.draw_flags = r.I32(104);
    record.columns = r.I32(108);
    record.rows = r.I32(112);
    record.cell_limit = r.I32(116);
    record.layout = r.I32(120);
    record.cell_width = r.I32(124);
    record.cell_height = r.I32(128);
    record.step_x = r.I32(132);
    record.step_y = r.I32(136);
    record.base_x = r.I32(140);
    record.base_y = r.I32(144);
    // Each picture has its own x and y offset, 8 bytes apart. MakeTitleItem adds the cell's place
    // in the grid to it.
    for (int k = 0; k < 3; ++k) record.source[k] = {r.I32(148 + 8 * k), r.I32(152 + 8 * k)};
    record.script = r.Name(172);
    // An empty or "*" script name means the script "title". An empty label stays empty.
    if (record.script.empty()) record.script = "title";
    record.label = r.Name(204);
    record.left_result = r.I32(236);
    record.right_result = r.I32(240);
    record.condition = r.I32(244);
    record.page_filter = r.I32(248);
    return record;
}

template <typename T, typename Read>
std::vector<T> ReadRecords(std::span<const std::uint8_t> bytes, std::size_t size, Read read) {
    std::vector<T> records;
    // A part record at the end is left out, since the loop needs a whole record to go on. The size
    // must not be 0, or the loop would never advance.
    for (std::size_t at = 0; at + size <= bytes.size(); at += size)
        records.push_back(read(record_reader_t{bytes.subspan(at, size)}));
    return records;
}

// The next result or flag number, where -1 means none and stays -1 for the whole record. The
// addition is unsigned so that the largest value wraps round instead of overflowing.
std::int32_t Grow(std::int32_t value) {
    return value == -1 ? -1 : static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + 1);
}

// The non-negative remainder, so that a source position left of or above
// the picture wraps into it as well.
std::int32_t Wrap(std::int32_t value, std::uint32_t size) {
    if (size == 0) return value;
    const auto s = static_cast<std::int64_t>(size);
    // The remainder of a negative value is negative in C++, hence the added size: -10 in a width
    // of 100 gives -10, then 90. A size of 0 is returned early because it cannot divide.
    return static_cast<std::int32_t>(((value % s) + s) % s);
}

// The name with `number` put into each integer conversion (flags, width and
// precision allowed); "%%" is a percent sign. Every other "%" is copied as it
// stands: a script's text is no format that may read arguments that are not
// there.
std::string FormatName(const char* pattern, std::int32_t number) {
    std::string out;
    for (const char* p = pattern; *p != '\0'; ++p) {
        if (*p != '%') {
            out.push_back(*p);
            continue;
        }
        if (p[1] == '%') {
            out.push_back('%');
            ++p;
            continue;
        }
        // Scans a conversion as flags, width, optional precision and letter, without changing p
        // until it is accepted. For "page%02d.dat" and 3 the piece "%02d" becomes "03", giving
        // "page03.dat".
        const char* end = p + 1;
        while (*end != '\0' && std::strchr("-+ #0", *end) != nullptr) ++end;
        const char* width = end;
        while (*end >= '0' && *end <= '9') ++end;
        bool fits = end - width <= kMaxFieldDigits;
        if (*end == '.') {
            const char* precision = ++end;
            while (*end >= '0' && *end <= '9') ++end;
            fits = fits && end - precision <= kMaxFieldDigits;
        }
        // The test for the end of the text has to come first, because strchr also finds the
        // terminating NUL and would take it for a valid letter. On refusal only the "%" is copied;
        // the loop then copies the rest as ordinary characters, so "%s" comes out unchanged.
        if (*end == '\0' || std::strchr("diuxX", *end) == nullptr || !fits) {
            out.push_back('%');
            continue;
        }
        const std::string one(p, end + 1);
        char buffer[1024];  // room for a width or precision of three digits
        if (std::snprintf(buffer, sizeof buffer, one.c_str(), number) > 0) out += buffer;
        // Leaves p on the conversion letter; the loop's own increment steps past it.
        p = end;
    }
    return out;
}

// A negative number means the name is used as written, with even "%%" left alone. So FormatName
// gets no negative number, which the unsigned conversions would print as a huge value. A null name
// gives an empty one, which BuildItems takes as "no animation file".
std::string ItemFileName(const char* name, std::int32_t number) {
    if (name == nullptr) return std::string();
    std::string formatted = number < 0 ? std::string(name) : FormatName(name, number);
    if (formatted.size() > kMaxFileName) formatted.resize(kMaxFileName);
    return formatted;
}

bool DataFileExists(const std::string& name) {
    SFileInfoA info;
    bool from_pack = false;
    return FindFile(CPathTable::Get(path_category::kData, name.c_str()), &info, &from_pack);
}

// An empty file counts as a failed load, so an animation file that exists but holds nothing makes
// the whole item call fail, while a missing one does not.
std::optional<std::vector<std::uint8_t>> ReadDataFile(const std::string& name) {
    std::optional<std::vector<std::uint8_t>> bytes =
        LoadWholeFile(CPathTable::Get(path_category::kData, name.c_str()));
    if (bytes && bytes->empty()) return std::nullopt;
    return bytes;
}

// Loads the named pictures and moves each source rectangle into its picture. This needs the
// picture's size, so it runs after MakeTitleItem has set the rectangles.
bool LoadItemPictures(TitleItem& item) {
    for (int k = 0; k < 3; ++k) {
        if (item.picture_names[k].empty()) continue;
        const std::string name = "title\\" + item.picture_names[k];
        D3DTexture* texture = nullptr;
        if (gpu::Failed(GetTextureByName(CPathTable::Get(path_category::kPicture, name.c_str()),
                                         &texture, 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged)))
            return false;
        item.pictures[k] = gpu::Ref<D3DTexture>(texture);
        win::Rect& source = item.source[k];
        // Both edges move by the same amount, so the size is kept: a left edge of 300 in a picture
        // 256 wide becomes 44 and the right edge also moves by -256. The right edge may still lie
        // beyond the picture.
        const std::int32_t dx = Wrap(source.left, texture->image_width) - source.left;
        const std::int32_t dy = Wrap(source.top, texture->image_height) - source.top;
        source = {source.left + dx, source.top + dy, source.right + dx, source.bottom + dy};
    }
    return true;
}

// Turns each record into cells and each shown cell into an item with its pictures and its own
// copies of the animation entries with the same id. The animations are read first, so a bad
// animation file adds no items. If a picture fails later, the items already added stay in the
// screen's list.
bool BuildItems(TitleScreen& screen, const std::string& item_file, const std::string& anim_file) {
    const std::optional<std::vector<std::uint8_t>> item_bytes = ReadDataFile(item_file);
    if (!item_bytes) return false;
    std::vector<TitleAnimEntry> anims;
    if (!anim_file.empty() && DataFileExists(anim_file)) {
        const std::optional<std::vector<std::uint8_t>> anim_bytes = ReadDataFile(anim_file);
        if (!anim_bytes) return false;
        anims = ReadTitleAnimEntries(*anim_bytes);
    }
    // Without a title mode the page is -1. That differs from page 0, for which TitleRecordCells
    // gives out no flag numbers.
    const std::int32_t page = GetTitleMode() == -1 ? -1 : GetTitlePage();
    for (const TitleItemRecord& record : ReadTitleItemRecords(*item_bytes)) {
        if (!TitlePageFilterPasses(record.page_filter, page)) continue;
        for (const title_cell_t& cell : TitleRecordCells(record, page)) {
            if (!cell.shown) continue;
            std::unique_ptr<TitleItem> item = MakeTitleItem(record, cell);
            if (!LoadItemPictures(*item)) return false;
            // The copies let each item run its animations on its own, even when several cells come
            // from one record. Their file order is kept, and EvaluateTitleAnims depends on it.
            for (const TitleAnimEntry& entry : anims)
                if (entry.id == item->id) item->anims.push_back(entry);
            screen.items.push_back(std::move(item));
        }
    }
    return true;
}

gpu::Device* Device() {
    return d3d_app != nullptr ? d3d_app->device : nullptr;
}

// Clamps to 0 to 1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. The negated
// comparison is what catches NaN, for which every ordered comparison is false.
gpu::Color ChannelByte(float value) {
    if (!(value > 0)) return 0;  // NaN from a damaged animation file too
    return static_cast<gpu::Color>(std::min(value, 1.0f) * 255 + 0.5f);
}

// The array is in the order red, green, blue, alpha, while the packed colour has alpha in the top
// byte: {1, 0.5, 0, 1} gives 0xFFFF8000.
gpu::Color ColourOf(const std::array<float, 4>& rgba) {
    return ChannelByte(rgba[3]) << 24 | ChannelByte(rgba[0]) << 16 | ChannelByte(rgba[1]) << 8 |
           ChannelByte(rgba[2]);
}

struct frect_t {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// The member order and sizes must match kQuadFvf: a transformed position with rhw, one colour, one
// texture coordinate pair. The device reads the raw bytes by that description.
struct quad_vertex_t {
    float x, y, z, rhw;
    gpu::Color colour;
    float u, v;
};
constexpr std::uint32_t kQuadFvf = gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfTex1;

// A screen quad of `texture` (null: untextured), scaled about its centre
// and turned by `rotation` radians.
void DrawTitleQuad(D3DTexture* texture, const frect_t& dest, const win::Rect* source,
                   gpu::Color colour, float scale_x, float scale_y, float rotation) {
    gpu::Device* device = Device();
    if (device == nullptr) return;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    // Texture coordinates divide by the size of the texture, which is a separate field from the
    // picture's own size that LoadItemPictures wraps by. Without a source rectangle the whole
    // texture is used.
    if (texture != nullptr && source != nullptr && texture->texture_width != 0 &&
        texture->texture_height != 0) {
        const auto w = static_cast<float>(texture->texture_width);
        const auto h = static_cast<float>(texture->texture_height);
        u0 = static_cast<float>(source->left) / w;
        u1 = static_cast<float>(source->right) / w;
        v0 = static_cast<float>(source->top) / h;
        v1 = static_cast<float>(source->bottom) / h;
    }
    // The corner order is top left, top right, bottom left, bottom right, as a strip of two
    // triangles needs. The corner offsets and texture coordinates below use the same order.
    float xs[4] = {dest.left, dest.right, dest.left, dest.right};
    float ys[4] = {dest.top, dest.top, dest.bottom, dest.bottom};
    if (scale_x != 1 || scale_y != 1 || rotation != 0) {
        const float cx = (dest.left + dest.right) / 2, cy = (dest.top + dest.bottom) / 2;
        const float hx = (dest.right - dest.left) / 2 * scale_x;
        const float hy = (dest.bottom - dest.top) / 2 * scale_y;
        const float c = std::cos(rotation), s = std::sin(rotation);
        const float corner_x[4] = {-hx, hx, -hx, hx}, corner_y[4] = {-hy, -hy, hy, hy};
        for (int i = 0; i < 4; ++i) {
            // Screen y grows downwards, so a positive rotation turns the picture clockwise.
            xs[i] = cx + corner_x[i] * c - corner_y[i] * s;
            ys[i] = cy + corner_x[i] * s + corner_y[i] * c;
        }
    }
    const float us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
    quad_vertex_t quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = {xs[i] - 0.5f, ys[i] - 0.5f, D3D_QuadDepth, 1.0f, colour, us[i], vs[i]};
    const gpu::Hresult set =
        device->SetTexture(0, texture != nullptr ? texture->texture.Get() : nullptr);
    if (gpu::Failed(set)) LogDeviceResult("D3D_SetTexture", set);
    device->SetFVF(kQuadFvf);
    device->DrawPrimitiveUP(gpu::PrimitiveType::kTriangleStrip, 2, quad, sizeof(quad_vertex_t));
}

// The setting stays on the device, so a caller that changes it must put back source alpha with
// inverse source alpha for the draws that follow.
void SetBlend(std::uint32_t source, std::uint32_t destination) {
    if (gpu::Device* device = Device()) {
        device->SetRenderState(gpu::kRsSrcBlend, source);
        device->SetRenderState(gpu::kRsDestBlend, destination);
    }
}

// Opens a balloon above the middle of the item's top edge. An existing balloon blocks a new one,
// so repeated calls while one is shown create nothing.
void OpenBalloon(const TitleItem& item, const frect_t& dest, double time) {
    const std::vector<std::string>& texts = title_balloon_texts();
    if (item.flag_index == -1 || texts.empty() || title_balloon()) return;
    const auto index = static_cast<std::size_t>(item.flag_index);
    // A negative index other than -1 becomes huge in the cast above and, like an index past the
    // table, ends as "*", which shows no balloon.
    const std::string text = index < texts.size() ? texts[index] : "*";
    // The time is in seconds and the setting in milliseconds: with a setting of 500, a time of
    // 0.499 is still too early and 0.5 opens the balloon.
    if (static_cast<std::int64_t>(time * 1000) < settings_values().BalloonTime) return;
    if (!text.empty() && text.front() == '*') return;
    title_balloon() = CreateTextBalloon(static_cast<std::int32_t>((dest.left + dest.right) * 0.5f),
                                        static_cast<std::int32_t>(dest.top), text, nullptr, 0);
}

}  // namespace

std::vector<TitleItemRecord> ReadTitleItemRecords(std::span<const std::uint8_t> bytes) {
    return ReadRecords<TitleItemRecord>(bytes, kTitleItemRecordSize, ReadRecord);
}

std::vector<TitleAnimEntry> ReadTitleAnimEntries(std::span<const std::uint8_t> bytes) {
    return ReadRecords<TitleAnimEntry>(bytes, kTitleAnimEntrySize, ReadAnim);
}

// Filter 0 passes on each page, 3 only on page 3, and -3 on each page except 3. With no mode the
// page is -1, so positive filters fail and negative ones pass. The filter is widened before it is
// negated because the smallest 32-bit value has no positive counterpart.
bool TitlePageFilterPasses(std::int32_t filter, std::int32_t page) {
    if (filter == 0) return true;
    if (filter > 0) return page == filter;
    return page != -static_cast<std::int64_t>(filter);
}

// Lists a record's cells in visiting order with their grid place, results and flag. Hidden cells
// are listed too: they use up the cell limit and their numbers, so a cell keeps its results
// whatever the others show. A limit of 0 or less gives no cells.
std::vector<title_cell_t> TitleRecordCells(const TitleItemRecord& record, std::int32_t page) {
    std::vector<title_cell_t> cells;
    // Layout 1 goes along each row in turn; the others go down each column. With 3 columns and 2
    // rows the second cell is thus column 1, row 0 in layout 1, but column 0, row 1 in layout 2.
    const bool rows_first = record.layout == 1;
    const std::int64_t outer = rows_first ? record.rows : record.columns;
    const std::int64_t inner = rows_first ? record.columns : record.rows;
    const std::int64_t limit = std::min<std::int64_t>(record.cell_limit, kMaxCellsPerRecord);
    std::int32_t left = record.left_result;
    std::int32_t right = record.right_result;
    // Flag numbers start at the left result and count up with the cells. On page 0 they are -1
    // throughout, whose state is 0, so a record with a condition shows nothing there.
    std::int32_t flag = page == 0 ? -1 : record.left_result;
    // An empty row or column visits nothing (and must not spin through the
    // other count).
    if (outer <= 0 || inner <= 0) return cells;
    std::int64_t counted = 0;
    for (std::int64_t o = 0; o < outer; ++o) {
        for (std::int64_t i = 0; i < inner; ++i) {
            if (counted >= limit) return cells;
            ++counted;
            title_cell_t cell;
            const auto oo = static_cast<std::int32_t>(o), ii = static_cast<std::int32_t>(i);
            switch (record.layout) {
                case 1:
                    cell.column = ii, cell.row = oo;
                    break;
                case 2:
                    cell.column = oo, cell.row = ii;
                    break;
                case 3:
                    // Places cells on the diagonal by the larger counter: a 2 by 2 record visits
                    // place 0 once and place 1 three times.
                    cell.column = cell.row = std::max(oo, ii);
                    break;
                default:
                    break;
            }
            if (record.condition == -1) {
                cell.shown = true;
            } else {
                cell.flag_index = flag;
                flag = Grow(flag);
                const int state = TitleFlagState(cell.flag_index);
                // Only the low byte of the condition is compared: 2 shows seen cells, 1 unseen
                // ones. State 0 is excluded by itself, so a condition with a low byte of 0 shows
                // nothing. With left result 10 and condition 2, three cells test flags 10, 11 and
                // 12.
                cell.shown = state != 0 && (record.condition & 0xFF) == state;
            }
            cell.left_result = left;
            cell.right_result = right;
            cells.push_back(cell);
            left = Grow(left);
            right = Grow(right);
        }
    }
    return cells;
}

// Works out the rectangles from the record and the cell; the pictures and animations are added by
// BuildItems. The source rectangles stay in picture pixels, while the hit rectangle ends up in
// window pixels.
std::unique_ptr<TitleItem> MakeTitleItem(const TitleItemRecord& record, const title_cell_t& cell) {
    auto item = std::make_unique<TitleItem>();
    item->id = record.id;
    item->picture_names = record.pictures;
    item->layer = record.layer;
    item->draw_flags = record.draw_flags;
    item->script = record.script;
    item->label = record.label;
    // A cell shown because it was not seen yet gets no left result, while its right result is
    // kept.
    item->left_result =
        (record.condition != -1 && (record.condition & 0xFF) == 1) ? -1 : cell.left_result;
    item->right_result = cell.right_result;
    item->flag_index = cell.flag_index;
    // 64-bit arithmetic: a damaged record cannot overflow the rectangles.
    auto clamp32 = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    // On the screen cells are spaced by the step, but in the picture by the cell size. With cell
    // width 100, step 110 and base 20, column 2 is drawn at x 240 and taken from 200 plus the
    // picture's offset.
    const std::int64_t x = std::int64_t{cell.column} * record.step_x + record.base_x;
    const std::int64_t y = std::int64_t{cell.row} * record.step_y + record.base_y;
    const win::Rect hit{clamp32(x), clamp32(y), clamp32(x + record.cell_width),
                        clamp32(y + record.cell_height)};
    for (int k = 0; k < 3; ++k) {
        const std::int64_t sx = std::int64_t{cell.column} * record.cell_width + record.source[k][0];
        const std::int64_t sy = std::int64_t{cell.row} * record.cell_height + record.source[k][1];
        item->source[k] = {clamp32(sx), clamp32(sy), clamp32(sx + record.cell_width),
                           clamp32(sy + record.cell_height)};
    }
    const double s = app::screen_scale();
    const app::content_rect_t& box = app::content_rect();
    auto scaled = [&](std::int64_t v) { return static_cast<std::int64_t>(v * s); };
    // Position and size are scaled separately, each cut to a whole number, so that cells of equal
    // size stay equal wherever they lie. At scale 1.5, left 101 and width 33 give 151 and 49;
    // scaling the right edge 134 instead would give 201 and a width of 50.
    const std::int64_t left = scaled(hit.left) + box.left;
    const std::int64_t top = scaled(hit.top) + box.top;
    item->hit = {clamp32(left), clamp32(top),
                 clamp32(scaled(std::int64_t{hit.right} - hit.left) + left),
                 clamp32(scaled(std::int64_t{hit.bottom} - hit.top) + top)};
    return item;
}

// The same number is put into both file names. Without a title screen it returns false with no log
// line; a failed load is logged.
bool AddTitleItem(const char* item_file, std::int32_t number, const char* anim_file) {
    TitleScreen* screen = title_screen();
    if (screen == nullptr) return false;
    const std::string items = ItemFileName(item_file, number);
    const std::string anims = ItemFileName(anim_file, number);
    if (!BuildItems(*screen, items, anims)) {
        log_printf("Title: AddItem error.");
        return false;
    }
    return true;
}

void AdvanceTitleAnims(std::vector<TitleAnimEntry>& anims, double dt) {
    for (TitleAnimEntry& entry : anims) {
        // A duration of 0 marks an entry as finished or unused. The end test below sets it, and
        // EvaluateTitleAnims then ignores the entry, so its effect ends instead of holding the
        // last value.
        if (entry.duration == 0) continue;
        entry.elapsed = static_cast<float>(entry.elapsed + dt);
        if (entry.elapsed >= entry.start + entry.duration) entry.duration = 0;
    }
}

// Builds one pose from the entries that apply to the pressed or unpressed state. Of neighbouring
// entries of one kind the first running one counts; a later one of that kind, after another kind,
// replaces its values instead of adding to them.
title_pose_t EvaluateTitleAnims(const std::vector<TitleAnimEntry>& anims, bool pressed) {
    title_pose_t pose;
    float rotation_factor = 0;
    const std::int32_t applies =
        pressed ? TitleAnimEntry::kPressed : TitleAnimEntry::kNormalAndHover;
    for (std::size_t n = 0; n < anims.size(); ++n) {
        const TitleAnimEntry& e = anims[n];
        // An inactive entry is skipped alone, without the run behind it: when the first of two
        // move entries has finished, the second takes over.
        if (e.duration == 0 || (e.flags & applies) == 0) continue;
        const double t = std::max(std::min<double>(e.elapsed - e.start, 1.0), 0.0);
        const double progress = t / e.duration;
        const double mirrored = e.reverse != 0 ? 1 - progress : progress;
        const double signed_progress = e.reverse != 0 ? -t / e.duration : progress;
        switch (e.kind) {
            case TitleAnimEntry::kMove: {
                const float c = TitleCurve(e.curve, mirrored);
                pose.move_x = e.p[0] * c;
                pose.move_y = e.p[1] * c;
                break;
            }
            case TitleAnimEntry::kScale: {
                const float c = TitleCurve(e.curve, mirrored);
                // The curve value blends from 1, no change, towards the target: with a target of
                // 1.2 and a curve value of 0.5 the scale is 1.1. The tint works the same way.
                pose.scale_x = (e.p[0] - 1) * c + 1;
                pose.scale_y = (e.p[1] - 1) * c + 1;
                break;
            }
            case TitleAnimEntry::kRotate:
                rotation_factor = e.p[0] * TitleCurve(e.curve, signed_progress) + 1;
                break;
            case TitleAnimEntry::kTint: {
                const float c = TitleCurve(e.curve, mirrored);
                for (int k = 0; k < 4; ++k) pose.tint[k] = (e.p[k] - 1) * c + 1;
                break;
            }
            case TitleAnimEntry::kNone:
                TitleCurve(e.curve, signed_progress);
                break;
            default:
                continue;
        }
        // The run of entries of the same kind that follows is passed over.
        while (n + 1 < anims.size() && anims[n + 1].kind == e.kind) ++n;
    }
    // The factor counts whole turns and includes an extra one, which is not visible: a parameter
    // of 0.25 at curve value 1 gives 1.25 turns, seen as a quarter. A factor of 0 means no
    // rotation.
    pose.rotation = rotation_factor != 0 ? kTwoPi * rotation_factor : 0;
    return pose;
}

void DrawTitleItem(const TitleItem& item, double time, int index, std::uint32_t pulse) {
    // A missing picture falls back to the next lower one, and an item without any is not drawn.
    // The animations go by the requested index, but dimming, glow and balloon go by the picture
    // found.
    int u = std::clamp(index, 0, 2);
    while (u >= 0 && !item.pictures[u]) --u;
    if (u < 0) return;
    title_pose_t pose = EvaluateTitleAnims(item.anims, index == 2);
    const auto s = static_cast<float>(app::screen_scale());
    const frect_t dest{static_cast<float>(item.hit.left) + s * pose.move_x,
                       static_cast<float>(item.hit.top) + s * pose.move_y,
                       static_cast<float>(item.hit.right) + s * pose.move_x,
                       static_cast<float>(item.hit.bottom) + s * pose.move_y};
    if ((item.draw_flags & TitleItem::kShadow) != 0) {
        // The shadow is 6 units deep, scaled and cut to whole pixels: 9 at scale 1.5. It follows
        // the item's movement but not its scaling or rotation.
        const auto d = static_cast<float>(static_cast<std::int32_t>(6 * s));
        if (d != 0) {
            if (!g_shadow_colour) {
                g_shadow_colour = std::array<float, 4>{pose.tint[0] * 0.625f, pose.tint[1] * 0.625f,
                                                       pose.tint[2] * 0.625f, pose.tint[3]};
            }
            const gpu::Color shadow = ColourOf(*g_shadow_colour);
            // This blend multiplies what is already on the screen by the shadow colour. The two
            // strips therefore must not overlap, or the corner would darken twice: the right one
            // stops at the bottom edge and the lower one covers the corner.
            SetBlend(gpu::kBlendZero, gpu::kBlendSrcColor);
            DrawTitleQuad(nullptr, {dest.right, dest.top + d, dest.right + d, dest.bottom}, nullptr,
                          shadow, 1, 1, 0);
            DrawTitleQuad(nullptr, {dest.left + d, dest.bottom, dest.right + d, dest.bottom + d},
                          nullptr, shadow, 1, 1, 0);
            SetBlend(gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha);
        }
    }
    // Runs after the shadow so that the shadow colour is taken from the undimmed tint. Alpha is
    // left as it is.
    if ((item.draw_flags & TitleItem::kDim) != 0 && u == 0)
        for (int k = 0; k < 3; ++k) pose.tint[k] *= 0.5f;
    frect_t picture = dest;
    if (s != 1.0f) {
        picture.right += 0.5f;
        picture.bottom += 0.5f;
    }
    DrawTitleQuad(item.pictures[u].Get(), picture, &item.source[u], ColourOf(pose.tint),
                  pose.scale_x, pose.scale_y, pose.rotation);
    if ((item.draw_flags & TitleItem::kGlow) != 0 && u != 0) {
        // Adds blue light over the item, its strength following the pulse: at 255 it uses the full
        // tint alpha, at 0 nothing is added.
        const std::array<float, 4> glow{0, 0, 0.625f * pose.tint[2],
                                        static_cast<float>(pulse) / 255 * pose.tint[3]};
        SetBlend(gpu::kBlendSrcAlpha, gpu::kBlendOne);
        DrawTitleQuad(nullptr, dest, nullptr, ColourOf(glow), 1, 1, 0);
        SetBlend(gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha);
    }
    // Tests the picture found, not the index: an item with only its first picture opens no
    // balloon.
    if (u == 1) OpenBalloon(item, dest, time);
}

void reset_title_items_for_testing() {
    g_shadow_colour.reset();
}
