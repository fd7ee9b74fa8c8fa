/*
 * Holds one piece of device state at a time for a drawing scope: the constructor reads the current
 * value, sets armed_ only if that read worked, then changes the state. The closing side writes
 * back only when armed_ is set. The device is looked up again at closing, so the write is skipped
 * if there is none by then.
 */
#include "graphics/device/device_state_scopes.h"

#include <algorithm>
#include <cmath>

#include "graphics/device/device_state_records.h"

namespace vessik::graphic {

sampler_state_entry::sampler_state_entry(key_t key, std::uint32_t value) : key_(key) {
    gpu::Device* d = device();
    if (d == nullptr || gpu::Failed(d->GetSamplerState(key_.sampler, key_.type, &saved_))) return;
    armed_ = true;
    d->SetSamplerState(key_.sampler, key_.type, value);
}

void sampler_state_entry::restore() {
    if (!armed_) return;
    armed_ = false;
    if (gpu::Device* d = device()) d->SetSamplerState(key_.sampler, key_.type, saved_);
}

sampler_state_guard::sampler_state_guard(std::uint32_t filter)
    : min_({gpu::kSampMinFilter, 0}, filter), mag_({gpu::kSampMagFilter, 0}, filter) {}

stream_source_guard::stream_source_guard() {
    gpu::Device* d = device();
    if (d == nullptr || gpu::Failed(d->GetStreamSource(stream_, &saved_, &offset_, &stride_))) {
        saved_ = nullptr;
        return;
    }
    armed_ = true;
    d->SetStreamSource(stream_, nullptr, 0, 0);
}

stream_source_guard::~stream_source_guard() {
    if (gpu::Device* d = device(); armed_ && d != nullptr)
        d->SetStreamSource(stream_, saved_, offset_, stride_);
    // Released after the rebind, so the buffer is still referenced while it is being bound, and
    // released even when no device is left.
    if (saved_ != nullptr) saved_->Release();
}

index_buffer_guard::index_buffer_guard() {
    gpu::Device* d = device();
    if (d == nullptr || gpu::Failed(d->GetIndices(&saved_))) {
        saved_ = nullptr;
        return;
    }
    armed_ = true;
    d->SetIndices(nullptr);
}

index_buffer_guard::~index_buffer_guard() {
    if (gpu::Device* d = device(); armed_ && d != nullptr) d->SetIndices(saved_);
    if (saved_ != nullptr) saved_->Release();
}

std::uint32_t scale_colour_alpha(const draw_state_t& record, std::uint32_t colour, double factor) {
    const double p = factor * record.alpha;
    if (p == 1.0) return colour;
    // With alpha 0x80 (128), factor 0.5 and record alpha 0.5, p is 0.25 and the new alpha 32, so
    // 0x80FFFFFF becomes 0x20FFFFFF.
    const double scaled = std::trunc(static_cast<double>(colour >> 24) * p);
    // NaN falls to 0 with the lower bound.
    const double held = std::isnan(scaled) ? 0.0 : std::clamp(scaled, 0.0, 255.0);
    return (static_cast<std::uint32_t>(held) << 24) | (colour & 0x00FFFFFFu);
}

}  // namespace vessik::graphic
