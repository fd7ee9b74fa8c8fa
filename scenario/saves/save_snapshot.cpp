// The save snapshot and its queue of slot thumbnails.
#include "scenario/saves/save_snapshot.h"

#include <algorithm>

#include "app/frame_hooks.h"
#include "core/process.h"
#include "core/toplevel_menu.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/sprites/layer.h"
#include "graphics/sprites/scenario_sprite.h"
#include "platform/gpu/device.h"
#include "platform/gpu/resource.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/messages/page_functions.h"
#include "scenario/player/system_flags.h"
#include "scenario/saves/slot_thumbnail_texture.h"

namespace {

// Decides once per frame whether the scene is calm enough for a save picture, and captures that
// picture together with the scene text. UpdateSnapshotState turns the holds collected since its
// last run into findings in the shared g_snapshot and marks a snapshot as pending. SnapshotForSave
// later uses up write_queued to serve the waiting slots, so it relies on the findings of the
// latest update. The captured picture is not a copy but a second reference to the reused work
// texture, and each of the two pointers is released on its own.
constexpr int kDisableSavePointFlag = 11;
constexpr int kThumbnailMosaicFlag = 25;
constexpr double kLongestAnimation = 3.0;  // seconds; longer commands count as calm
constexpr int kThumbnailWidth = 256;
constexpr int kMosaicWidth = 32;

save_snapshot_t g_snapshot;

bool Animates(const std::vector<layer_command_t>& commands) {
    return std::any_of(commands.begin(), commands.end(), [](const layer_command_t& command) {
        return command.duration > 0 && command.duration <= kLongestAnimation;
    });
}

// Takes the pointer by reference and nulls it, so dropping the same texture pointer twice releases
// its reference once.
void Drop(D3DTexture*& texture) {
    if (texture != nullptr) texture->Release();
    texture = nullptr;
}

// The render target of w × h: 15-bit colour, else the device's default.
D3DTexture* MakeWorkTexture(std::uint32_t width, std::uint32_t height) {
    D3DTexture* texture = nullptr;
    if (gpu::Succeeded(CreateEmptyTexture(&texture, width, height, gpu::kUsageRenderTarget,
                                          gpu::kFmtX1R5G5B5, gpu::Pool::kDefault)))
        return texture;
    // A failed creation may still have left an object in the pointer; it is released before the
    // pointer is used for the second attempt.
    Drop(texture);
    if (gpu::Succeeded(CreateEmptyTexture(&texture, width, height, gpu::kUsageRenderTarget,
                                          gpu::kFmtUnknown, gpu::Pool::kDefault)))
        return texture;
    Drop(texture);
    return nullptr;
}

// The top-level menu host still opening or closing: present but not both
// shown and running.
bool MenuHostBusy() {
    // The position counts from 1, with 0 for not found, hence the step back by one when indexing
    // the list.
    const std::size_t position = FindProcess("SystemMenu");
    if (position == 0) return false;
    const CProcess* host = ProcessList()[position - 1];
    return host != nullptr && !(host->visible && host->active);
}

}  // namespace

save_snapshot_t& save_snapshot() {
    return g_snapshot;
}

bool SceneAnimating() {
    for (const scenario_layer_t& entry : scenario_layers()) {
        // The low byte alone decides the exclusion; bits above it do not take a layer out of the
        // test.
        if ((entry.calm_test_exclusion & 0xFF) != 0) continue;
        if (entry.layer != nullptr && Animates(entry.layer->commands)) return true;
        if (entry.sprite != nullptr && Animates(entry.sprite->commands)) return true;
    }
    return false;
}

void UpdateSnapshotState() {
    snapshot_request_t& request = snapshot_request();
    g_snapshot.animating = SceneAnimating() || MenuHostBusy();
    g_snapshot.requested = (g_snapshot.request_word >> 16) != 0;
    // Cleared right after reading, so a hold made from here on counts for the next update.
    g_snapshot.request_word = 0;
    if (g_snapshot.requested) {
        // A held frame returns before the pending flag is touched: a snapshot already pending
        // stays pending.
        g_snapshot.write_queued = false;
        return;
    }
    g_snapshot.write_queued =
        !g_snapshot.animating && vessik::toplevel_menu_open_count() == 0 && !request.block;
    if (g_snapshot.write_queued && (request.allowed || !_GetSystemFlag(kDisableSavePointFlag)))
        request.pending = true;
}

void HoldSnapshot() {
    // One more step from 0xFFFF0000 would wrap the word to 0 and lose all the holds of the frame.
    if ((g_snapshot.request_word >> 16) < 0xFFFFu) g_snapshot.request_word += 0x10000u;
}

void SnapshotForSave() {
    snapshot_request().pending = false;
    // The text is replaced before the capture, so it is the new one even when no picture could be
    // made.
    g_snapshot.scene_text = current_scene_text().text;
    g_snapshot.taken = true;
    const bool captured = CaptureSaveThumbnail();
    if (!g_snapshot.write_queued) return;
    g_snapshot.write_queued = false;
    // Without a picture the queued slots keep their files and wait for the
    // next snapshot that succeeds.
    if (!captured) return;
    while (!g_snapshot.queue.empty()) {
        const int slot = g_snapshot.queue.back();
        // The slot leaves the queue before its write, and the result is not looked at: a slot
        // whose write fails is not queued again.
        g_snapshot.queue.pop_back();
        WriteSnapshotThumbnail(slot);
    }
}

bool CaptureSaveThumbnail() {
    Drop(g_snapshot.thumbnail);
    const bool mosaic = _GetSystemFlag(kThumbnailMosaicFlag);
    // The two modes use different texture sizes, so a work texture made for the other mode cannot
    // be reused.
    if (g_snapshot.work != nullptr && g_snapshot.work_mosaic != mosaic) Drop(g_snapshot.work);
    if (d3d_app == nullptr || d3d_app->device == nullptr) return false;
    const int width = mosaic ? kMosaicWidth : kThumbnailWidth;
    // Multiplying before dividing keeps the integer result: 256 * 720 / 1280 is 144 and 32 * 720 /
    // 1280 is 18, while 720 / 1280 on its own would be 0.
    const int height = std::min(width, width * 720 / 1280);
    if (g_snapshot.work == nullptr) {
        g_snapshot.work =
            MakeWorkTexture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
        if (g_snapshot.work == nullptr) return false;
        g_snapshot.work_mosaic = mosaic;
    }
    gpu::Device& device = *d3d_app->device;
    gpu::Ref<gpu::Surface> back;
    if (gpu::Failed(device.GetBackBuffer(0, 0, 0, back.Put())) || back.Get() == nullptr)
        return false;
    auto* texture = static_cast<gpu::Texture*>(g_snapshot.work->texture.Get());
    gpu::Ref<gpu::Surface> target;
    if (texture == nullptr || gpu::Failed(texture->GetSurfaceLevel(0, target.Put()))) return false;
    const app::content_rect_t& content = app::content_rect();
    const gpu::SurfaceDesc& back_desc = back->desc();
    // The content rectangle is clipped to the back buffer, since it may reach past its edges; a
    // left edge of -10 becomes 0.
    const gpu::Rect source{std::max(content.left, 0), std::max(content.top, 0),
                           std::min(content.right, static_cast<std::int32_t>(back_desc.width)),
                           std::min(content.bottom, static_cast<std::int32_t>(back_desc.height))};
    const gpu::Rect dest{0, 0, std::min(width, width * 1280 / 720),
                         std::min(height, width * 720 / 1280)};
    if (gpu::Failed(device.StretchRect(back.Get(), &source, target.Get(), &dest, gpu::kTexFLinear)))
        return false;
    g_snapshot.work->content_width = static_cast<std::uint32_t>(dest.right);
    g_snapshot.work->content_height = static_cast<std::uint32_t>(dest.bottom);
    // The thumbnail shares the work texture, so it needs a reference of its own for the later Drop
    // of each pointer.
    g_snapshot.work->AddRef();
    g_snapshot.thumbnail = g_snapshot.work;
    return true;
}

bool WriteSnapshotThumbnail(int slot) {
    return WriteSlotThumbnail(slot, g_snapshot.thumbnail, g_snapshot.option,
                              g_snapshot.scene_text) == 0;
}

void ResetSaveSnapshot() {
    g_snapshot.scene_text.clear();
    g_snapshot.queue.clear();
    g_snapshot.option = false;
}

void release_save_snapshot() {
    // Both references go before the struct is reset; the assignment alone would overwrite the
    // pointers and leak the textures.
    Drop(g_snapshot.thumbnail);
    Drop(g_snapshot.work);
    g_snapshot = {};
}
