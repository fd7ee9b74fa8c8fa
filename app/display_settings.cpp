// The display loader: the offered modes and the chosen one.
#include "app/display_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "app/dialog_support.h"
#include "app/settings_values.h"
#include "app/shell_queries.h"
#include "platform/gpu/direct3d.h"

namespace app {

const char* const kNoModeText = "対応している解像度がありません。";

namespace {

constexpr std::uint32_t kMinFullScreenWidth = 800;
constexpr std::uint32_t kMinFullScreenHeight = 600;
constexpr double kWideRatio = 16.0 / 9.0;
// Lets near matches pass as 16:9: 1366 x 768 is 1.7786 against 1.7778.
constexpr double kRatioTolerance = 0.01;

display_state_t g_state;
vessik::core::seam_t<display_device_i> g_device{"shell display device"};

const gpu::Direct3D* Direct3DObject() {
    // Null both when no device layer is registered and when it has no Direct3D object yet.
    display_device_i* device = g_device.get();
    return device != nullptr ? device->direct3d() : nullptr;
}

int ColourBits(gpu::Format format) {
    // Every format other than R5G6B5 counts as 32-bit.
    return format == gpu::kFmtR5G6B5 ? 16 : 32;
}

double Scale(const display_mode_entry_t& e) {
    // The tighter side decides how far a 1280 x 720 picture can be enlarged. 1024 x 768 gives
    // min(0.8, 1.07) = 0.8, so it ranks below 1280 x 720 with 1.0 although it is taller.
    return std::min(e.width / 1280.0, e.height / 720.0);
}

// Lowest quality first: colour depth, scale, size, rate, adapter.
bool RanksBelow(const display_mode_entry_t& a, const display_mode_entry_t& b) {
    // Tuples compare from left to right, so a later field only breaks ties. 1280 x 1024 and 1280 x
    // 720 both have scale 1.0 and the same width, so the height puts the first one higher.
    return std::make_tuple(ColourBits(a.format), Scale(a), a.width, a.height, a.refresh_rate,
                           a.adapter) < std::make_tuple(ColourBits(b.format), Scale(b), b.width,
                                                        b.height, b.refresh_rate, b.adapter);
}

bool FitsMonitor(const gpu::DisplayMode& mode, const gpu::DisplayOutput& output) {
    // The rectangle is in desktop coordinates, so a second display need not start at 0: left 1920
    // and right 3840 give a width of 1920.
    const auto width = static_cast<std::uint32_t>(output.monitor.right - output.monitor.left);
    const auto height = static_cast<std::uint32_t>(output.monitor.bottom - output.monitor.top);
    // A monitor that cannot be asked counts as the size of its desktop.
    if (width == 0 || height == 0)
        return mode.width <= output.desktop.width && mode.height <= output.desktop.height;
    return mode.width <= width && mode.height <= height;
}

std::vector<display_mode_entry_t> FullScreenModes(std::span<const gpu::DisplayOutput> adapters,
                                                  gpu::Format format) {
    std::vector<display_mode_entry_t> list;
    // The index is stored in each entry as its adapter number, so the span must be in the order in
    // which Direct3D numbers the adapters.
    for (std::uint32_t a = 0; a < adapters.size(); ++a) {
        for (const gpu::DisplayMode& m : adapters[a].modes) {
            if (m.format != format || m.width < kMinFullScreenWidth ||
                m.height < kMinFullScreenHeight)
                continue;
            // Modes of the first adapter are taken as reported; those of the others must also fit
            // their monitor.
            if (a != 0 && !FitsMonitor(m, adapters[a])) continue;
            list.push_back({m.width, m.height, m.refresh_rate, m.format, a});
        }
    }
    return list;
}

bool HasSize(const std::vector<display_mode_entry_t>& list, std::uint32_t w, std::uint32_t h) {
    // Compares size alone. An adapter lists the same size once per refresh rate, and a window
    // needs only one entry for it.
    return std::any_of(list.begin(), list.end(), [&](const display_mode_entry_t& e) {
        return e.width == w && e.height == h;
    });
}

// `request` is also an output: on a small desktop its size may be lowered.
std::vector<display_mode_entry_t> WindowModes(const gpu::DisplayOutput& primary, gpu::Format format,
                                              mode_request_t* request) {
    const gpu::DisplayMode& desktop = primary.desktop;
    std::vector<display_mode_entry_t> list;
    const auto add = [&](std::uint32_t w, std::uint32_t h) {
        // A window runs at the desktop's rate on the first adapter, whatever the rate of the mode
        // that supplied the size.
        if (!HasSize(list, w, h)) list.push_back({w, h, desktop.refresh_rate, format, 0});
    };
    // Both sides must be strictly smaller than the desktop; the desktop's own size is added at the
    // end. The 800 x 600 minimum of the full-screen list does not apply here.
    for (const gpu::DisplayMode& m : primary.modes)
        if (m.format == format && m.width < desktop.width && m.height < desktop.height)
            add(m.width, m.height);
    if (desktop.width >= 1280 && desktop.height >= 720) {
        // Offered even if the adapter does not list it as a mode, since a window can have any
        // size.
        add(1280, 720);
    } else {
        // A small desktop: 800 x 600 is the standard size.
        add(800, 600);
        // On a 1024 x 768 desktop a request for 1280 x 720 becomes 800 x 600, so the exact search
        // in BuildModeList() finds the entry just added.
        if (request->width >= 1280 && request->height >= 720) {
            request->width = 800;
            request->height = 600;
        }
    }
    // Ignored by add() when the size is already there, for example on a desktop of exactly 1280 x
    // 720. The window list therefore has at least one entry.
    add(desktop.width, desktop.height);
    return list;
}

std::string Label(const display_mode_entry_t& e, bool fullscreen, bool several_adapters,
                  std::span<const gpu::DisplayOutput> adapters) {
    char text[128];
    if (!fullscreen) {
        // %4u pads to four places so that the columns line up: 800 x 600 becomes " 800 x  600".
        std::snprintf(text, sizeof text, "%4u x %4u", e.width, e.height);
    } else if (several_adapters) {
        // Adapters are numbered from 1 for the user: adapter 0 at 1920 x 1080 and 60 Hz reads "#1
        // 1920 x 1080 60Hz".
        std::snprintf(text, sizeof text, "#%u  %4u x %4u %uHz", e.adapter + 1, e.width, e.height,
                      e.refresh_rate);
    } else {
        std::snprintf(text, sizeof text, "%4u x %4u %uHz", e.width, e.height, e.refresh_rate);
    }
    std::string label = text;
    if (!fullscreen) {
        // Windows belong to the first adapter, so its modes decide whether the size could also be
        // used in full screen. Any refresh rate will do. BuildModeList() has already returned if
        // there is no adapter.
        const auto& modes = adapters[0].modes;
        const bool full_screen_size = std::any_of(modes.begin(), modes.end(), [&](const auto& m) {
            return m.format == e.format && m.width == e.width && m.height == e.height;
        });
        if (!full_screen_size) label += "（フルスクリーン不可）";
    }
    // 2560 x 1080 gives 2.37 and is marked as wider than standard, 1280 x 800 gives 1.6 and is
    // marked as taller, and 1366 x 768 gets no mark.
    const double ratio = static_cast<double>(e.width) / e.height;
    if (ratio > kWideRatio + kRatioTolerance) label += "（標準より横に長い）";
    if (ratio < kWideRatio - kRatioTolerance) label += "（標準より縦に長い）";
    return label;
}

}  // namespace

// `request` is a copy, so the corrections made here and in WindowModes() do not reach the caller's
// settings.
mode_list_t BuildModeList(std::span<const gpu::DisplayOutput> adapters, mode_request_t request) {
    mode_list_t result;
    // The result then has no entries, selected is -1 and chosen is all zero; callers must cope
    // with a height of 0.
    if (adapters.empty()) return result;
    // Has to come before the index is used on the next line.
    if (request.adapter >= adapters.size()) request.adapter = 0;
    const gpu::DisplayMode& desktop = adapters[request.adapter].desktop;
    if (!request.fullscreen) request.adapter = 0;
    // In a window the rate is not a choice, so a stored one is replaced by the desktop's.
    if (!request.fullscreen || request.refresh_rate == 0)
        request.refresh_rate = adapters[request.adapter].desktop.refresh_rate;

    result.entries = request.fullscreen ? FullScreenModes(adapters, request.format)
                                        : WindowModes(adapters[0], request.format, &request);
    // Must come before the searches and the labels, because selected is an index into the sorted
    // order.
    std::stable_sort(result.entries.begin(), result.entries.end(), RanksBelow);
    // Built for windowed requests as well, since split describes the full-screen modes whichever
    // kind is being listed.
    const std::vector<display_mode_entry_t> full = FullScreenModes(adapters, request.format);
    result.split = std::any_of(full.begin(), full.end(),
                               [&](const auto& e) { return e.adapter != full.front().adapter; });

    const auto& list = result.entries;
    // Four searches run in turn, and each is skipped once selected is set: the exact mode, the
    // best one that fits, the desktop's size, and finally the lowest entry. In a window the size
    // alone must match, as all window entries share one rate and adapter.
    for (std::size_t i = 0; i < list.size() && result.selected < 0; ++i) {
        const display_mode_entry_t& e = list[i];
        if (e.width == request.width && e.height == request.height &&
            (!request.fullscreen ||
             (e.refresh_rate == request.refresh_rate && e.adapter == request.adapter)))
            result.selected = static_cast<int>(i);
    }
    // Runs from the highest rank down, so the first hit is the best mode no larger than the
    // request. With 800 x 600, 1280 x 720 and 1920 x 1080 on offer, a request for 1500 x 900
    // selects 1280 x 720, index 1. The i-- > 0 form stops the unsigned index from wrapping at 0.
    for (std::size_t i = list.size(); i-- > 0 && result.selected < 0;)
        if (list[i].width <= request.width && list[i].height <= request.height)
            result.selected = static_cast<int>(i);
    for (std::size_t i = 0; i < list.size() && result.selected < 0; ++i)
        if (list[i].width == desktop.width && list[i].height == desktop.height)
            result.selected = static_cast<int>(i);
    if (result.selected < 0 && !list.empty()) result.selected = 0;

    const bool several = adapters.size() > 1;
    // One label per entry in the same order, so a single index serves both vectors.
    for (const display_mode_entry_t& e : list)
        result.labels.push_back(Label(e, request.fullscreen, several, adapters));
    if (result.selected >= 0) {
        result.chosen = list[static_cast<std::size_t>(result.selected)];
    } else {
        // Reached only in full screen with no usable mode, because the window list is not empty.
        // The desktop's size stands in.
        result.chosen = {desktop.width, desktop.height, request.refresh_rate, request.format,
                         request.adapter};
    }
    return result;
}

std::vector<gpu::DisplayOutput> ReadAdapters(const gpu::Direct3D& d3d) {
    std::vector<gpu::DisplayOutput> adapters;
    for (std::uint32_t a = 0; a < d3d.GetAdapterCount(); ++a) {
        gpu::DisplayOutput output;
        d3d.GetAdapterDisplayMode(a, &output.desktop);
        d3d.GetAdapterMonitorRect(a, &output.monitor);
        // Modes of both formats go into one vector, so its users have to filter by format.
        for (gpu::Format format : {gpu::kFmtX8R8G8B8, gpu::kFmtR5G6B5}) {
            const std::uint32_t count = d3d.GetAdapterModeCount(a, format);
            for (std::uint32_t m = 0; m < count; ++m) {
                gpu::DisplayMode mode;
                // A mode that cannot be read is left out. The adapter itself is added even with no
                // modes, which keeps vector positions equal to Direct3D's adapter numbers.
                if (gpu::Succeeded(d3d.EnumAdapterModes(a, format, m, &mode)))
                    output.modes.push_back(mode);
            }
        }
        adapters.push_back(std::move(output));
    }
    return adapters;
}

display_mode_entry_t BestFullScreenMode(std::span<const gpu::DisplayOutput> adapters,
                                        std::uint32_t adapter, gpu::Format format) {
    std::vector<display_mode_entry_t> list = FullScreenModes(adapters, format);
    std::stable_sort(list.begin(), list.end(), RanksBelow);
    // The list is sorted upwards, so the first match from the end is the adapter's best mode.
    for (std::size_t i = list.size(); i-- > 0;)
        if (list[i].adapter == adapter) return list[i];
    // An unknown adapter gives an entry of zeros with an unknown format.
    if (adapter >= adapters.size()) return {};
    const gpu::DisplayMode& desktop = adapters[adapter].desktop;
    // Carries the desktop's own format, which may differ from the one asked for.
    return {desktop.width, desktop.height, desktop.refresh_rate, desktop.format, adapter};
}

display_state_t& display_state() {
    // This is the live state, not a copy: the next load overwrites it, and changes made through
    // the reference are seen by FillPage().
    return g_state;
}

void set_display_device(display_device_i* device) {
    g_device.set(device);
}

display_device_i* display_device() {
    return g_device.get();
}

const vessik::core::seam_base_t& display_device_seam() {
    return g_device;
}

namespace {

// Reads the adapters and what the device can do from the device layer;
// without a Direct3D object the state keeps what it has.
void ReadDeviceAbilities(std::int32_t dev_type) {
    display_device_i* device = g_device.get();
    const gpu::Direct3D* d3d = Direct3DObject();
    if (device == nullptr || d3d == nullptr) return;
    g_state.adapters = ReadAdapters(*d3d);
    // When the capabilities cannot be had, both flags keep their earlier values although the
    // adapters are already new.
    if (const std::optional<device_abilities_t> abilities =
            device->check_device(static_cast<std::uint32_t>(dev_type))) {
        g_state.can_render_windowed = abilities->windowed;
        g_state.full_colour_supported = abilities->full_colour;
    }
}

void Check(win::Hwnd page, int id, bool checked) {
    win::SendDlgItemMessageA(page, id, win::kBmSetCheck, checked ? 1 : 0, 0);
}

void Show(win::Hwnd page, int id, bool shown) {
    // A control that the page does not have is skipped.
    if (const win::Hwnd control = win::GetDlgItem(page, id))
        win::ShowWindow(control, shown ? win::kSwShow : win::kSwHide);
}

// Fills a combo that the page may not have with `items` and selects one.
void FillOptionalCombo(win::Hwnd page, int id, std::initializer_list<const char*> items,
                       std::int32_t selected) {
    const win::Hwnd combo = win::GetDlgItem(page, id);
    if (combo == nullptr) return;
    // Clears what an earlier fill left, or the items would appear twice.
    win::SendMessage(combo, win::kCbResetContent, 0, 0);
    for (const char* item : items)
        win::SendMessage(combo, win::kCbAddString, 0, reinterpret_cast<win::LParam>(item));
    // An index outside the list, such as -1, leaves the combo with nothing selected.
    win::SendMessage(combo, win::kCbSetCurSel, static_cast<win::WParam>(selected), 0);
}

void FillPage(win::Hwnd page) {
    const settings_values_t& s = settings_values();
    Check(page, kFullScreenBox, s.Fullscreen != 0);
    // If the device cannot render in a window, load_display_settings() has already set Fullscreen
    // to 1, so the box is ticked and cannot be changed.
    win::EnableWindow(win::GetDlgItem(page, kFullScreenBox), g_state.can_render_windowed);
    // Every system this runs on keeps a 32-bit back buffer: the box is hidden.
    Check(page, kFullColourBox, true);
    win::EnableWindow(win::GetDlgItem(page, kFullColourBox),
                      s.Fullscreen != 0 && g_state.full_colour_supported);
    Check(page, kVsyncBox, s.Vsync != 0);
    Check(page, kHardwareCursorBox, s.HWCursor != 0);
    Check(page, kShaderBox, s.ShaderEnable != 0);
    Check(page, kWheelBox, s.WheelEnable != 0);
    Check(page, kMipMapBox, s.MipMap != 0);
    // The box has the opposite sense of the setting: it is ticked when DwmComposition is 0, and
    // only where composition can be switched off at all.
    Check(page, kDwmCompositionBox, CanDisableDwmComposition() && s.DwmComposition == 0);
    Check(page, kNineOnTwelveBox, false);
    Check(page, kMovieSkipBox, s.MovieSkip != 0);
    Check(page, kEvrModeBox, s.EvrMode2 >= 0);
    Show(page, kDwmCompositionBox, CanDisableDwmComposition());
    Show(page, kNineOnTwelveBox, false);
    Show(page, kMovieSkipBox, false);
    Show(page, kEvrModeBox, false);
    Show(page, kFullColourBox, false);
    FillOptionalCombo(page, kDrawModeCombo, {"高品質", "中品質", "低品質"}, s.DrawMode);

    const win::Hwnd combo = win::GetDlgItem(page, kResolutionCombo);
    win::SendMessage(combo, win::kCbResetContent, 0, 0);
    const mode_list_t& modes = g_state.modes;
    for (const std::string& label : modes.labels)
        win::SendMessage(combo, win::kCbAddString, 0, reinterpret_cast<win::LParam>(label.c_str()));
    // The placeholder text is selected explicitly, because modes.selected is -1 when there are no
    // entries.
    if (modes.labels.empty()) {
        win::SendMessage(combo, win::kCbAddString, 0, reinterpret_cast<win::LParam>(kNoModeText));
        win::SendMessage(combo, win::kCbSetCurSel, 0, 0);
    } else {
        // Works as a combo index because the labels were added in the order of the entries; a
        // combo that sorts its items would break this.
        win::SendMessage(combo, win::kCbSetCurSel, static_cast<win::WParam>(modes.selected), 0);
    }
    FitComboDropWidth(combo);
    // With modes on more than one display, the button's arrow offers the best
    // mode of each.
    win::SendDlgItemMessageA(page, kBestModeButton, win::kBmSetStyle,
                             modes.split ? win::kBsSplitButton : win::kBsPushButton, 1);

    FillOptionalCombo(page, kFieldReduceCombo, {"通常サイズ", "1/2に縮小", "1/4に縮小"},
                      s.FieldReduce);
    FillOptionalCombo(page, kCharReduceCombo, {"通常サイズ", "1/2に縮小"}, s.CharReduce);
    if (const win::Hwnd depth = win::GetDlgItem(page, kDepthFormatCombo)) {
        win::SendMessage(depth, win::kCbResetContent, 0, 0);
        const struct {
            const char* text;
            gpu::Format format;
        } items[] = {{"AUTO", gpu::kFmtUnknown},
                     {"24bit, stencil 4bit", gpu::kFmtD24X4S4},
                     {"24bit, stencil 8bit", gpu::kFmtD24S8}};
        for (const auto& item : items) {
            const gpu::Direct3D* d3d = Direct3DObject();
            // AUTO needs no check, and without a Direct3D object there is nothing to ask, so each
            // format is offered. Otherwise a format that the first adapter refuses with a 32-bit
            // back buffer is left out.
            const bool accepted =
                item.format == 0 || d3d == nullptr ||
                gpu::Succeeded(d3d->CheckDepthStencilMatch(0, gpu::kDevTypeHal, gpu::kFmtX8R8G8B8,
                                                           gpu::kFmtX8R8G8B8, item.format));
            if (!accepted) continue;
            const auto index = win::SendMessage(depth, win::kCbAddString, 0,
                                                reinterpret_cast<win::LParam>(item.text));
            // The row number does not identify the format, since refused ones are skipped: without
            // the 4-bit stencil row, the 8-bit one moves from row 2 to row 1. The format is
            // therefore stored with the row.
            win::SendMessage(depth, win::kCbSetItemData, static_cast<win::WParam>(index),
                             item.format);
            // If the stored format is not offered, no row is selected.
            if (static_cast<std::int32_t>(item.format) == s.DepthFormat)
                win::SendMessage(depth, win::kCbSetCurSel, static_cast<win::WParam>(index), 0);
        }
    }
}

}  // namespace

void load_display_settings(win::Hwnd page) {
    settings_values_t& s = settings_values();
    // No Direct3D-9-on-12 layer exists here.
    s.D3D9On12 = 0;
    // Has to be settled before ReadDeviceAbilities(), which asks for the capabilities of this
    // device type.
    s.DevType = 1;
    read_setting_dword("DevType", &s.DevType);
    ReadDeviceAbilities(s.DevType);
    // Pairs each stored name with the member that receives it, so another plain number setting
    // needs only a new row.
    const struct {
        const char* name;
        std::int32_t settings_values_t::*field;
    } read[] = {
        {"Fullscreen", &settings_values_t::Fullscreen},
        {"Vsync", &settings_values_t::Vsync},
        {"HWCursor", &settings_values_t::HWCursor},
        {"ShaderEnable", &settings_values_t::ShaderEnable},
        {"WheelEnable", &settings_values_t::WheelEnable},
        {"DrawMode", &settings_values_t::DrawMode},
        {"RefreshRate", &settings_values_t::RefreshRate},
        {"DisplayAdapter", &settings_values_t::DisplayAdapter},
        {"ScreenWidth", &settings_values_t::ScreenWidth},
        {"ScreenHeight", &settings_values_t::ScreenHeight},
    };
    for (const auto& value : read) read_setting_dword(value.name, &(s.*value.field));
    // Comes after the read so that it overrides a stored 0, and before the request is built from
    // the field.
    if (!g_state.can_render_windowed) s.Fullscreen = 1;
    // With two adapters 0 and 1 are valid and 2 is reset. With none known, max() still lets 0
    // through. The rate is cleared too because it was chosen for another display; 0 makes
    // BuildModeList() use the desktop's.
    if (s.DisplayAdapter < 0 || static_cast<std::size_t>(s.DisplayAdapter) >=
                                    std::max<std::size_t>(1, g_state.adapters.size())) {
        s.DisplayAdapter = 0;
        s.RefreshRate = 0;
    }
    // The back buffer is 32-bit wherever the adapter has the format: "Fullcolor"
    // chose a 16-bit one only on systems older than every one this runs on,
    // which is why its box is hidden and the value is not read here.
    const gpu::Format format = g_state.full_colour_supported ? gpu::kFmtX8R8G8B8 : gpu::kFmtR5G6B5;
    mode_request_t request;
    request.fullscreen = s.Fullscreen != 0;
    // A negative stored number becomes 0 instead of a huge unsigned one. A size of 0 fits no
    // entry, so the search moves on to the desktop's size.
    request.width = static_cast<std::uint32_t>(std::max(0, s.ScreenWidth));
    request.height = static_cast<std::uint32_t>(std::max(0, s.ScreenHeight));
    request.refresh_rate = static_cast<std::uint32_t>(std::max(0, s.RefreshRate));
    request.adapter = static_cast<std::uint32_t>(s.DisplayAdapter);
    request.format = format;
    g_state.modes = BuildModeList(g_state.adapters, request);

    // Refers into g_state.modes, so it is valid only until that list is replaced. The present
    // parameters come from this entry and not from the request, which may have asked for a mode
    // that is not offered.
    const display_mode_entry_t& chosen = g_state.modes.chosen;
    present_choice_t& present = g_state.present;
    present.windowed = !request.fullscreen;
    present.back_buffer_format = format;
    present.presentation_interval =
        s.Vsync != 0 ? gpu::kPresentIntervalDefault : gpu::kPresentIntervalImmediate;
    present.fullscreen_refresh_rate = request.fullscreen ? chosen.refresh_rate : 0;
    present.adapter = request.fullscreen ? chosen.adapter : 0;
    // Without a registered device layer the choice is still kept in g_state.present.
    if (display_device_i* device = g_device.get()) device->take_present_choice(present);
    g_state.screen_width = chosen.width;
    g_state.screen_height = chosen.height;
    // The height is 0 when no adapter was known, and the test avoids dividing by it. Otherwise
    // 1280 x 800 gives 1.6.
    g_state.aspect = chosen.height == 0
                         ? 16.0f / 9.0f
                         : static_cast<float>(chosen.width) / static_cast<float>(chosen.height);
    // Comes last because the page shows the corrected settings and the finished mode list.
    if (page != nullptr) FillPage(page);
}

void reset_display_settings_for_testing() {
    // Resets only the display state; the registered device and the settings record stay as they
    // are.
    g_state = display_state_t{};
}

}  // namespace app
