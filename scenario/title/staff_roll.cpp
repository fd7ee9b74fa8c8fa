// The staff roll: its data file, layout, drawing and process.
#include "scenario/title/staff_roll.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "app/frame_hooks.h"
#include "app/screen_mode.h"
#include "audio_input/di_application.h"
#include "audio_input/music_stream.h"
#include "core/log.h"
#include "core/registry_values.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/text/d3d_font.h"
#include "graphics/text/font_preset.h"
#include "platform/gpu/device.h"
#include "platform/win/window_keys.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/player/screen_draw_state.h"
#include "vlib/file_access.h"
#include "vlib/path_table.h"

namespace {

// Stands for a time that does not come: an end not set yet, or a closing fade not begun. Being the
// largest double, it also keeps "end - now" far above any fade length.
constexpr double kNever = std::numeric_limits<double>::max();
constexpr double kFadeSeconds = 4.0;
constexpr double kFrameClockMilliseconds = 1000.0;  // per second of frame time
// Indexed by record type minus kFirstText, so type 12 uses index 2, which is 28 pixels before the
// screen scale is applied.
constexpr std::int32_t kFontHeights[kStaffFontCount] = {60, 48, 28, 20, 16};
constexpr std::uint32_t kFontCacheSizes[kStaffFontCount] = {256, 256, 256, 128, 128};
constexpr std::size_t kTextField = 256;
constexpr std::uint32_t kShadowColour = 0xFF808080u;
constexpr int kVkRightButton = 0x02;

// IsText and IsStill test ranges, and the font index is taken from the distance to kFirstText, so
// the text types and the three still types must each stay consecutive.
enum record_type : std::int32_t {
    kStart = 0,
    kDuration = 1,
    kFirstText = 10,
    kLastText = 14,
    kScrollCentre = 20,
    kScrollLeft = 21,
    kScrollRight = 22,
    kStillCentre = 23,
    kStillLeft = 24,
    kStillRight = 25,
    kStillEnd = 26,
    kGap = 100,
    kEnd = 101,
};

staff_state_t g_state{{}, nullptr, false, false, kNever, false};
// When set, it replaces the music's clock in StaffMusicClock; null is the normal case.
std::uint32_t (*g_clock)() = nullptr;

// Scrolling uses the full back buffer height, while horizontal placing and the top of still
// pictures use the content box.
struct screen_layout_t {
    double width = 0, height = 0;  // back buffer
    double left = 0, top = 0, right = 0;
    double scale = 1;
    double margin = 0;
};

screen_layout_t Layout() {
    screen_layout_t layout;
    const app::screen_size_t size = app::base_screen_size();
    const app::content_rect_t& box = app::content_rect();
    layout.width = size.width;
    layout.height = size.height;
    layout.left = box.left;
    layout.top = box.top;
    layout.right = box.right;
    layout.scale = app::screen_scale();
    // Cut to whole pixels: a scale of 1.25 gives 12, not 12.5.
    layout.margin = static_cast<std::int32_t>(layout.scale * 10);
    return layout;
}

bool IsText(std::int32_t type) {
    return type >= kFirstText && type <= kLastText;
}

bool IsStill(std::int32_t type) {
    return type >= kStillCentre && type <= kStillRight;
}

// Asks the window key state first, where a negative value means down, and then DirectInput, where
// bit 0x80 does. The right mouse button is no entry of the keyboard table, so it is read from the
// mouse buttons.
bool Held(int virtual_key) {
    if (win::GetKeyState(virtual_key) < 0) return true;
    const DIApplication* di = DIApplication::Instance();
    if (di == nullptr) return false;
    if (virtual_key == kVkRightButton) return (di->mouse().buttons[1] & 0x80) != 0;
    return (di->keys()[static_cast<std::size_t>(virtual_key)] & 0x80) != 0;
}

bool SkipHeld() {
    return g_state.skip_allowed && (Held(win::kVkEscape) || Held(kVkRightButton));
}

// The fraction of the roll at position t; 0 while the roll has no length.
double Fraction(double t, double length) {
    // Without this check a roll that has no text, gap or end height would divide by zero; all its
    // entries then get the same time.
    return length != 0 ? t / length : 0;
}

std::int32_t TextX(const CStaffRoll& roll, const staff_record_t& record, int font,
                   const screen_layout_t& layout) {
    D3DFont* device_font = roll.fonts[static_cast<std::size_t>(font)].get();
    if (device_font == nullptr) return 0;
    const std::string& text = record.text;
    const double w =
        device_font->Measure(text.data(), text.data() + text.size(), 0, nullptr, nullptr).width;
    // With a box from 0 to 800, a margin of 10 and text 200 wide, 'C' gives 300, 'R' gives 590 and
    // 'L' gives 10. An unknown letter is logged and placed like 'L'.
    switch (record.alignment) {
        case 'C':
            return static_cast<std::int32_t>((layout.right - layout.left - w) / 2 + layout.left);
        case 'R':
            return static_cast<std::int32_t>(layout.right - w - layout.margin);
        case 'L':
            break;
        default:
            log_printf("font pos err(%c)", record.alignment);
            break;
    }
    return static_cast<std::int32_t>(layout.left + layout.margin);
}

// The width passed in is the image's own and is scaled here. Scrolling pictures keep the margin,
// still ones touch the box: with a right edge of 800, a scale of 1, a margin of 10 and a width of
// 200, the right-hand positions are 590 and 600.
std::int32_t PictureX(std::int32_t type, double w, const screen_layout_t& l) {
    const double scaled = l.scale * w;
    switch (type) {
        case kScrollCentre:
        case kStillCentre:
            return static_cast<std::int32_t>((l.right - scaled - l.left) / 2 + l.left);
        case kScrollLeft:
            return static_cast<std::int32_t>(l.left + l.margin);
        case kScrollRight:
            return static_cast<std::int32_t>(l.right - scaled - l.margin);
        case kStillLeft:
            return static_cast<std::int32_t>(l.left);
        default:
            return static_cast<std::int32_t>(l.right - scaled);  // kStillRight
    }
}

void AddPicture(CStaffRoll& roll, const staff_record_t& record, double start, double scroll_end,
                const screen_layout_t& layout) {
    D3DTexture* texture = nullptr;
    const char* path = CPathTable::Get(path_category::kPicture, record.text.c_str());
    if (gpu::Failed(
            GetTextureByName(path, &texture, 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged))) {
        log_printf("staffroll visual load error(%s)", record.text.c_str());
        // A picture that fails to load is logged and left out; the rest of the roll still loads.
        return;
    }
    staff_picture_t picture;
    picture.texture = gpu::Ref<D3DTexture>(texture);
    picture.type = record.type;
    picture.start = start;
    picture.x = PictureX(record.type, texture->image_width, layout);
    if (IsStill(record.type)) {
        // A still picture has no end until a kStillEnd record gives it one. Its value is the
        // fade-in time in milliseconds, whereas a scrolling picture leaves the value unused.
        picture.end = kNever;
        picture.fade_in = record.value;
    } else {
        picture.end = scroll_end;
    }
    roll.pending_pictures.push_back(std::move(picture));
}

// Runs while the file is being loaded, when all pictures are still pending. The texture's name and
// the record's path are both brought to lower-case keys before they are compared. Without a match
// nothing changes.
void EndStillPicture(CStaffRoll& roll, const staff_record_t& record, double end) {
    const std::string key =
        MakeLowerKey(CPathTable::Get(path_category::kPicture, record.text.c_str()));
    for (staff_picture_t& picture : roll.pending_pictures) {
        if (!IsStill(picture.type) || MakeLowerKey(picture.texture->name.c_str()) != key) continue;
        picture.end = end;
        picture.fade_out = record.value;
        return;
    }
}

// (now - end) / (start - end) * 2H - H: H at the start, -H at the end.
double ScrollY(double now, double start, double end, double height) {
    // With a height of 600 an entry is at 600 when it starts, at 0 halfway and at -600 at its end.
    // Start and end must differ, which the callers check first.
    return (now - end) / (start - end) * 2 * height - height;
}

// Moves the pending entries whose start has come to the active ones, then
// drops the active entries from the front while their end has passed.
template <typename Entry>
void StepEntries(std::deque<Entry>& pending, std::deque<Entry>& active, double now) {
    // Only the front is looked at, so entries have to be queued in order of their start. An ended
    // entry can stay active behind one that lasts longer, and the drawing code has to cope with
    // that.
    while (!pending.empty() && pending.front().start <= now) {
        active.push_back(std::move(pending.front()));
        pending.pop_front();
    }
    while (!active.empty() && active.front().end <= now) active.pop_front();
}

void DrawPictures(CStaffRoll& roll, double now, const screen_layout_t& l) {
    StepEntries(roll.pending_pictures, roll.active_pictures, now);
    for (const staff_picture_t& picture : roll.active_pictures) {
        D3DTexture& texture = *picture.texture;
        const double w = texture.image_width, h = texture.image_height;
        const auto x = static_cast<float>(picture.x);
        if (!IsStill(picture.type)) {
            // Start and end are equal when the roll has no length, and ScrollY would divide by
            // zero.
            if (picture.start == picture.end) continue;
            const auto y = static_cast<float>(ScrollY(now, picture.start, picture.end, l.height));
            const D3DTexture::FRect dest{x, y, static_cast<float>(x + l.scale * w),
                                         static_cast<float>(y + l.scale * h)};
            const D3DTexture::FRect source{0, 0, static_cast<float>(w), static_cast<float>(h)};
            texture.DrawQuad(dest, &source, 0xFFFFFFFFu, 0);
            continue;
        }
        // Full unless within a fade. With a fade-in of 500, 125 milliseconds after the start gives
        // 63.75, drawn as 63. A fade-in of 0 fails the first test, so it is never divided by.
        double alpha = 255;
        if (now - picture.start < picture.fade_in)
            alpha = (now - picture.start) / picture.fade_in * 255;
        else if (picture.end - now < picture.fade_out)
            alpha = (picture.end - now) / picture.fade_out * 255;
        const auto top = static_cast<float>(l.top);
        // Target and source are both drawn in by one on each side, so the outermost texels of the
        // image are not shown.
        const D3DTexture::FRect dest{x + 1, top + 1, static_cast<float>(x + l.scale * w - 1),
                                     static_cast<float>(top + l.scale * h - 1)};
        const D3DTexture::FRect source{1, 1, static_cast<float>(w - 1), static_cast<float>(h - 1)};
        // The value is negative for a still that has ended but waits behind a longer one in the
        // active list. It has to become 0 before the conversion to unsigned.
        const auto a = alpha > 0 ? static_cast<std::uint32_t>(std::min(alpha, 255.0)) : 0u;
        texture.DrawQuad(dest, &source, a << 24 | 0xFFFFFFu, 0);
    }
}

void DrawLines(CStaffRoll& roll, double now, const screen_layout_t& l) {
    StepEntries(roll.pending_lines, roll.active_lines, now);
    const std::uint32_t colour = g_state.dark ? 0xFFFFFFFFu : 0xFF000000u;
    static constexpr float kOnce[] = {0, 0};
    for (const staff_line_t& line : roll.active_lines) {
        D3DFont* font = roll.fonts[static_cast<std::size_t>(line.font)].get();
        if (font == nullptr || line.start == line.end) continue;
        const double y = ScrollY(now, line.start, line.end, l.height);
        // A line stays active until it is a full screen height above the top. Past 100 scaled
        // pixels it is out of sight, as the largest font asks for only 60, so drawing it is
        // skipped.
        if (y < -100 * l.scale) continue;
        const char* begin = line.text.data();
        const char* end = begin + line.text.size();
        const auto x = static_cast<float>(line.x);
        const auto top = static_cast<float>(y);
        std::uint32_t carried = 0, current = 0;
        // The grey shadow goes one pixel right and down and is drawn first, so that the text
        // covers it.
        font->Draw(x + 1, top + 1, kOnce, 1, begin, end, 1, 1, 0, 0, kShadowColour, &carried,
                   &current, nullptr);
        // Cleared again so that the text is drawn from the same starting values as its shadow.
        carried = current = 0;
        font->Draw(x, top, kOnce, 1, begin, end, 1, 1, 0, 0, colour, &carried, &current, nullptr);
    }
}

void FillBackground(std::uint32_t alpha) {
    const std::uint32_t rgb = g_state.dark ? 0x000000u : 0xFFFFFFu;
    // The alpha goes into the top byte. Without the limit, 256 would be shifted out of the 32 bits
    // and turn a full fill into a transparent one.
    D3D_ColorFill(nullptr, std::min<std::uint32_t>(alpha, 255) << 24 | rgb);
}

void SetDrawState(gpu::Device& device) {
    // Has to come first, since the settings below override parts of the shared state.
    SetScreenDrawState(device);
    device.SetRenderState(gpu::kRsAlphaTestEnable, 0);
    device.SetRenderState(gpu::kRsZEnable, 0);
    device.SetRenderState(gpu::kRsFogEnable, 0);
    device.SetRenderState(gpu::kRsLighting, 0);
    device.SetRenderState(gpu::kRsSpecularEnable, 0);
    device.SetSamplerState(0, gpu::kSampAddressU, gpu::kTAddressClamp);
    device.SetSamplerState(0, gpu::kSampAddressV, gpu::kTAddressClamp);
}

}  // namespace

std::optional<std::vector<staff_record_t>> ReadStaffRecords(std::span<const std::uint8_t> bytes) {
    // A size that is not a whole number of records refuses the file as a whole; no partial list is
    // returned.
    if (bytes.empty() || bytes.size() % kStaffRecordSize != 0) return std::nullopt;
    std::vector<staff_record_t> records;
    for (std::size_t at = 0; at < bytes.size(); at += kStaffRecordSize) {
        const std::uint8_t* r = bytes.data() + at;
        // Little-endian, so 2C 01 00 00 reads as 300. Each byte is made unsigned before the shift,
        // which keeps a high top byte from running into the sign of an int.
        auto i32 = [r](int offset) {
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(r[offset]) |
                                             static_cast<std::uint32_t>(r[offset + 1]) << 8 |
                                             static_cast<std::uint32_t>(r[offset + 2]) << 16 |
                                             static_cast<std::uint32_t>(r[offset + 3]) << 24);
        };
        staff_record_t record;
        record.type = i32(0);
        record.value = i32(4);
        record.alignment = r[8];
        const auto* text = reinterpret_cast<const char*>(r + 9);
        // A text that fills its 256 bytes has no closing zero, so the search for one stops at the
        // field's end.
        record.text.assign(text, strnlen(text, kTextField));
        records.push_back(std::move(record));
    }
    return records;
}

void font_release_t::operator()(D3DFont* font) const {
    font->Release();
}

// The clock value at construction becomes the roll's time zero, so the roll should be built just
// before its data is loaded. The end time stays open until the end record sets it.
CStaffRoll::CStaffRoll() : start_clock(StaffMusicClock()), end_time(kNever) {
    const double scale = app::screen_scale();
    for (int i = 0; i < kStaffFontCount; ++i) {
        FontDescription description = DefaultFontPreset().regular;
        description.log_font.height = static_cast<std::int32_t>(scale * kFontHeights[i]);
        D3DFont* font = nullptr;
        if (gpu::Failed(CreateD3DFont(description, &font, kFontCacheSizes[i])) || font == nullptr) {
            if (font != nullptr) font->Release();
            // A font that cannot be made leaves its slot null; TextX and DrawLines check for that.
            continue;
        }
        fonts[static_cast<std::size_t>(i)].reset(font);
        // Taken from the scaled font, so these heights are already screen pixels and are not
        // scaled again when the layout adds them up.
        line_heights[static_cast<std::size_t>(i)] = font->shared->metrics.height;
    }
}

double CStaffRoll::Clock() const {
    // The difference is taken in 32 bits, so it survives a wrap of the clock: from FFFFFFF0 to 10
    // (hexadecimal) is 32. The offset holds the time added by Update.
    return static_cast<std::uint32_t>(StaffMusicClock() - start_clock) + clock_offset;
}

// Goes through the records twice, because an entry's time depends on the height of the whole roll.
// Fonts and start clock must be set by then. On a missing or malformed file it returns false with
// the roll unchanged.
bool LoadStaffRollData(CStaffRoll& roll, const char* name) {
    std::optional<std::vector<std::uint8_t>> bytes;
    if (name != nullptr) bytes = LoadWholeFile(CPathTable::Get(path_category::kData, name));
    const std::optional<std::vector<staff_record_t>> records =
        bytes ? ReadStaffRecords(*bytes) : std::nullopt;
    if (!records) {
        log_printf("SSRData load error(size:%lu %lu)",
                   static_cast<win::Dword>(bytes ? bytes->size() : 0),
                   static_cast<win::Dword>(kStaffRecordSize));
        return false;
    }
    const screen_layout_t layout = Layout();
    double length = 0;
    for (const staff_record_t& record : *records) {
        // The first pass adds the same heights in the same order as the second. The exact
        // comparison at the end record relies on it, so a change to one pass has to be made in
        // both.
        if (IsText(record.type)) length += roll.line_heights[record.type - kFirstText];
        if (record.type == kGap || record.type == kEnd) length += layout.scale * record.value;
        if (record.type == kEnd) break;
    }
    double s = 0, d = 0, t = 0;
    for (const staff_record_t& record : *records) {
        // Position t in pixels becomes a time: with s = 0, d = 60000 and a length of 3000, t = 300
        // gives 6000 milliseconds. It uses s and d as they stand, so the start and duration
        // records must come before the entries.
        const double at = s + d * Fraction(t, length);
        if (IsText(record.type)) {
            const int font = record.type - kFirstText;
            staff_line_t line;
            line.start = at;
            // Two screen heights further on, the distance ScrollY covers. At a height of 600, the
            // line that starts at 6000 in the example above ends at 30000, which is 1200 pixels at
            // the roll's own 0.05 per millisecond, so line spacing is kept.
            line.end = s + d * Fraction(t + 2 * layout.height, length);
            line.font = font;
            line.x = TextX(roll, record, font, layout);
            line.text = record.text;
            roll.pending_lines.push_back(std::move(line));
            t += roll.line_heights[static_cast<std::size_t>(font)];
            continue;
        }
        switch (record.type) {
            case kStart:
                // The file counts from the start of the music, the roll from its own creation.
                // With a record of 5000 and a start clock of 2000, the roll begins 3000
                // milliseconds from now.
                s = static_cast<double>(record.value) - roll.start_clock;
                break;
            case kDuration:
                d = record.value;
                // The music is already past the start, so the lost time comes off the duration and
                // the end stays in step: s = -1000 and d = 60000 become 0 and 59000.
                if (s < 0) {
                    d += s;
                    s = 0;
                }
                break;
            case kScrollCentre:
            case kScrollLeft:
            case kScrollRight:
            case kStillCentre:
            case kStillLeft:
            case kStillRight:
                AddPicture(roll, record, at, s + d * Fraction(t + 2 * layout.height, length),
                           layout);
                break;
            case kStillEnd:
                EndStillPicture(roll, record, at);
                break;
            case kGap:
                t += layout.scale * record.value;
                break;
            case kEnd:
                t += layout.scale * record.value;
                // A roll without length has no end: only a skip ends it.
                if (t == length && length != 0)
                    roll.end_time = s + d * t / length;
                else
                    log_printf("font time error(%f - %f)", length, t);
                break;
            default:
                log_printf("EndingData Error!");
                break;
        }
    }
    return true;
}

bool DrawStaffRoll(CStaffRoll& roll) {
    double now = roll.Clock();
    if (roll.end_time < now) now = roll.end_time;
    const bool finished = roll.end_time <= now;
    const screen_layout_t layout = Layout();
    DrawPictures(roll, now, layout);
    DrawLines(roll, now, layout);
    return finished;
}

CStaffProcess::CStaffProcess() : CProcess("Staffroll") {}

// The rolls live only as long as the process that steps them. The pointer is cleared only if it
// still names this process, as Update may have cleared it already.
CStaffProcess::~CStaffProcess() {
    g_state.rolls.clear();
    g_state.finished = false;
    g_state.end_timer = kNever;
    if (g_state.process == this) g_state.process = nullptr;
}

int CStaffProcess::Update(double dt) {
    const bool fast = g_state.skip_allowed && Held(win::kVkControl);
    // The roll clock is in milliseconds and follows the music. A roll begun
    // while no music plays would otherwise crawl at a thousandth of its
    // speed (dt counted as milliseconds), and a first roll, which cannot be
    // skipped, would never end; without music it runs on the frame clock.
    const double step = StaffMusicClock() == 0 ? kFrameClockMilliseconds * dt : dt;
    // Control adds 10000 milliseconds per second. At dt = 0.02 that is 200, against 20 without
    // music and 0.02 with it, where the music clock itself moves the roll.
    for (const auto& roll : g_state.rolls) roll->clock_offset += fast ? 10000 * dt : step;
    // The fade starts when the last Draw found the rolls finished or a skip key is down. Once the
    // timer has left kNever it runs on, even if the key is let go.
    if (g_state.end_timer == kNever) {
        if (!SkipHeld() && !g_state.finished) return 1;
        g_state.end_timer = 0;
    }
    g_state.end_timer += fast ? 10 * dt : dt;
    if (g_state.end_timer >= kFadeSeconds) {
        // The screen is captured before the process is released. After the release this object may
        // be gone, so no member is used past that point.
        CaptureLayer(nullptr, nullptr, /*priority=*/0, /*scale=*/1.0);
        if (g_state.process == this) g_state.process = nullptr;
        ReleaseProcess(this);
    }
    return 1;
}

int CStaffProcess::Draw() {
    gpu::Device* device = d3d_app != nullptr ? d3d_app->device : nullptr;
    if (device == nullptr) return 1;
    SetDrawState(*device);
    device->Clear(0, nullptr, gpu::kClearTarget, 0xFF000000u, 1.0f, 0);
    FillBackground(255);
    // Starts true and is combined over the rolls, so it stays true if there are none. Update reads
    // it in the next frame to begin the fade.
    g_state.finished = true;
    for (const auto& roll : g_state.rolls)
        g_state.finished = DrawStaffRoll(*roll) && g_state.finished;
    if (g_state.end_timer != kNever)
        FillBackground(static_cast<std::uint32_t>(g_state.end_timer * 255 * 0.25));
    // Remembers a key held during drawing, so the next update begins the fade even if the key is
    // up by then.
    if (SkipHeld()) g_state.finished = true;
    return 1;
}

bool BeginStaffroll(const char* name, bool dark) {
    // A roll begun over a running one replaces it.
    if (g_state.process != nullptr) ReleaseProcess(g_state.process);
    g_state.process = new CStaffProcess();  // owned by the process list
    g_state.dark = dark;
    g_state.finished = false;
    g_state.end_timer = kNever;
    g_state.rolls.clear();
    win::Dword skip = 0;
    const bool stored = read_registry_dword(L"main", win::kHkeyCurrentUser, "StaffSkip", &skip);
    // Written at the start and before the data is loaded, so a roll that is broken off counts as
    // played too. The permission below uses the value read before this write.
    if (!stored || skip == 0) write_registry_dword(1, L"main", "StaffSkip");
    // The first roll ever played cannot be skipped; every later one can.
    g_state.skip_allowed = stored && skip != 0;
    auto roll = std::make_unique<CStaffRoll>();
    // On failure the new roll is dropped but the process stays, without rolls. Its next Draw
    // reports it finished, and Update then fades out and ends it.
    if (!LoadStaffRollData(*roll, name)) {
        log_printf("staffroll begin error(new CStaffRoll)");
        return false;
    }
    g_state.rolls.push_back(std::move(roll));
    return true;
}

staff_state_t& staff_state() {
    return g_state;
}

// In milliseconds. Update takes 0 to mean that no music is playing and then moves the roll by
// frame time.
std::uint32_t StaffMusicClock() {
    if (g_clock != nullptr) return g_clock();
    return static_cast<std::uint32_t>(bgm_send(sound::kBgmElapsed));
}

void set_staff_music_clock_for_testing(std::uint32_t (*clock)()) {
    g_clock = clock;
}

void reset_staff_roll_for_testing() {
    // Deleted first, while the destructor can still work on the shared state. The assignment that
    // follows also resets the dark and skip settings, which the destructor leaves as they are.
    delete g_state.process;
    g_state = {{}, nullptr, false, false, kNever, false};
    g_clock = nullptr;
}
