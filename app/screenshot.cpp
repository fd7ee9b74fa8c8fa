/*
 * Saves the rendered picture to an image file and draws the frame-rate overlay. SaveScreenshot
 * settles the path first, then captures, encodes and writes, and logs the step that failed. The
 * overlay text is built from the shared frame statistics, the device and the cursor, and is drawn
 * only while its switch is on. A small key poll turns a press of F6 into a system-menu command.
 * The clock can be replaced so that file names become predictable.
 */
#include "app/screenshot.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "app/frame_hooks.h"
#include "app/mouse_cursor.h"
#include "app/screen_mode.h"
#include "app/settings_values.h"
#include "core/input_device.h"
#include "core/log.h"
#include "platform/gpu/image.h"
#include "platform/win/folders.h"
#include "platform/win/format.h"
#include "platform/win/hresult.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"
#include "vlib/file_access.h"
#include "vlib/path_table.h"

namespace app {
namespace {

bool g_overlay = false;
bool g_f6_was_down = false;
// While empty, the system clock is used.
std::function<std::tm()> g_local_time;

std::tm LocalTime() {
    if (g_local_time) return g_local_time();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::wstring ScreenshotFolder() {
    // Until the user folder exists, the screenshots go to the documents folder.
    return CPathTable::GetW(user_path_category::kUserFile, L"ss");
}

// An error while asking counts as "does not exist", so the search for a free name in
// SaveScreenshot ends even if the folder cannot be read.
bool FileExists(const std::wstring& path) {
    std::error_code ignored;
    return std::filesystem::exists(win::ToHostPath(std::wstring_view(path)), ignored);
}

// A dot counts only after the last separator: "shots.d\a" has no extension, "shots.d\a.png" has
// one.
bool HasExtension(const std::wstring& name) {
    const std::size_t slash = name.find_last_of(L"\\/");
    const std::size_t dot = name.find_last_of(L'.');
    return dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
}

// Binary PPM: a text header, then three bytes per pixel in the order red, green, blue. Pixel
// 0xFF102030 gives 10 20 30; the top byte is dropped.
std::vector<std::uint8_t> EncodePpm(const captured_picture_t& picture) {
    const std::string header =
        "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    std::vector<std::uint8_t> out(header.begin(), header.end());
    for (const std::uint32_t pixel : picture.pixels) {
        out.push_back(static_cast<std::uint8_t>(pixel >> 16));
        out.push_back(static_cast<std::uint8_t>(pixel >> 8));
        out.push_back(static_cast<std::uint8_t>(pixel));
    }
    return out;
}

bool Encode(int format, const captured_picture_t& picture, std::vector<std::uint8_t>& out) {
    if (format == 5) {
        out = EncodePpm(picture);
        return true;
    }
    // A device-independent bitmap file is a bitmap file.
    const int container = format == 6 ? 0 : format;
    // Keeps the cast below within 0 to 4. Format 5 has been handled above and 6 has become 0, so
    // other values are refused.
    if (container < 0 || container > 4) return false;
    return win::Succeeded(
        gpu::EncodeImage(static_cast<gpu::ImageFileFormat>(container), picture.pixels.data(),
                         static_cast<std::uint32_t>(picture.width),
                         static_cast<std::uint32_t>(picture.height), false, &out));
}

// Always returns false, so a failing step can log and return in one statement.
bool Failed(const wchar_t* step, const std::wstring& path) {
    log_wprintf(L"SaveScreenshot:%s: error. \"%s\"", step, path.c_str());
    return false;
}

}  // namespace

const wchar_t* CaptureExtension(int format) {
    switch (format) {
        case 0:
            return L".bmp";
        case 1:
            return L".jpg";
        case 3:
            return L".png";
        case 4:
            return L".dds";
        case 6:
            return L".dib";
        default:
            return L".";
    }
}

// A non-empty `name` is used as the path, with the extension added if it has none. With null or an
// empty string a path is made from the time, and an empty string receives that path on success.
bool SaveScreenshot(std::wstring* name) {
    const int format = settings_values().CaptureFormat;
    const wchar_t* extension = CaptureExtension(format);
    std::wstring path;
    if (name != nullptr && !name->empty()) {
        path = *name;
        if (!HasExtension(path)) path += extension;
    } else {
        const std::tm local = LocalTime();
        const std::wstring folder = ScreenshotFolder();
        // tm_year counts from 1900 and tm_mon from 0: a tm_year of 124 gives 24, a tm_mon of 2
        // gives 03.
        const int stamp[6] = {local.tm_year % 100, local.tm_mon + 1, local.tm_mday,
                              local.tm_hour,       local.tm_min,     local.tm_sec};
        path = folder + win::Format(L"\\%02d%02d%02d_%02d%02d%02d%s", stamp[0], stamp[1], stamp[2],
                                    stamp[3], stamp[4], stamp[5], extension);
        // Several pictures within one second get (1), (2) and so on before the extension. A name
        // given by the caller is not checked this way.
        for (int counter = 1; FileExists(path); ++counter) {
            path = folder + win::Format(L"\\%02d%02d%02d_%02d%02d%02d(%d)%s", stamp[0], stamp[1],
                                        stamp[2], stamp[3], stamp[4], stamp[5], counter, extension);
        }
    }
    frame_device_i* device = frame_device();
    captured_picture_t picture;
    if (device == nullptr || !device->CaptureRenderTarget(content_rect(), picture)) {
        return Failed(L"CaptureRenderTarget", path);
    }
    std::vector<std::uint8_t> bytes;
    if (!Encode(format, picture, bytes)) return Failed(L"Encode", path);
    // Through a temporary file: a full disk leaves no partial picture. The
    // save creates the missing folders.
    if (!SaveFileBuffer(path.c_str(), bytes.data(), static_cast<win::Dword>(bytes.size()),
                        /*flush=*/true)) {
        return Failed(L"SaveFile", path);
    }
    // Filled in only after the file is written, so a failed call leaves the caller's string empty.
    if (name != nullptr && name->empty()) *name = path;
    return true;
}

frame_statistics_t& frame_statistics() {
    static frame_statistics_t statistics;
    return statistics;
}

bool& frame_info_enabled() {
    return g_overlay;
}

std::string FrameInfoText() {
    const frame_statistics_t& statistics = frame_statistics();
    frame_device_i* device = frame_device();
    // The lower limit avoids a division by zero before the first measurement. 30 frames over 0.5
    // give 60.
    const double rate = statistics.last_frames / std::max(0.01, statistics.last_length);
    // The low bit of the key state is the toggle, so this follows the Scroll Lock light and not
    // whether the key is held.
    const bool recording = (win::GetKeyState(win::kVkScroll) & 1) != 0;
    int x = 0, y = 0;
    CursorClientPosition(x, y);
    const screen_size_t base = base_screen_size();
    const bool full = device != nullptr && device->RendersFullScreen();
    return win::Format(
        "FPS=%.02f%s\r\n%dx%d(%s:%dHz)\r\n%s(%s)\r\n(%ld,%ld)", rate, recording ? " REC" : "",
        base.width, base.height, full ? "Full" : "Win", device ? device->RefreshRate() : 0,
        device ? device->DisplayFormatName() : "", device ? device->DepthFormatName() : "",
        static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
}

void DrawFrameInfo() {
    frame_device_i* device = frame_device();
    if (!g_overlay || device == nullptr) return;
    device->SetAlphaBlend();
    // The text grows with the square root of the width: 13 at 1280, 18 at 2560, and never below
    // 13.
    const int height =
        static_cast<int>(13 * std::max(1.0, std::sqrt(base_screen_size().width / 1280.0)));
    const std::string text = FrameInfoText();
    const content_rect_t& rect = content_rect();
    // The black copy, two pixels right and down, is the shadow and must come first so that the
    // green text lies over it. If it cannot be drawn, the second is not tried.
    if (!device->DrawOverlayText(height, rect.left + 2, rect.top + 2, text.c_str(), 0xFF000000u))
        return;
    device->DrawOverlayText(height, rect.left, rect.top, text.c_str(), 0xFF00FF00u);
}

// Call this regularly: a press is seen only as a change between two calls. Holding the key posts
// one command, and a release has to be seen before the next.
void PollSystemMenuKey() {
    vessik::core::input_device().poll();
    const bool down = win::GetKeyState(win::kVkF1 + 5) < 0;
    if (down && !g_f6_was_down) {
        win::PostMessage(main_window(), win::kWmCommand, kCommandSystemMenu, 0);
    }
    g_f6_was_down = down;
}

// An empty function brings the system clock back.
void set_local_time_source(std::function<std::tm()> source) {
    g_local_time = std::move(source);
}

void reset_screenshot_for_testing() {
    g_overlay = false;
    g_f6_was_down = false;
    g_local_time = nullptr;
    frame_statistics() = {};
}

}  // namespace app
