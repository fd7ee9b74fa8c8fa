// The texture and stream-source guards.
#include "graphics/device/device_state_guards.h"

namespace device_guard {

TextureGuard::TextureGuard(gpu::BaseTexture* texture) {
    gpu::Device* device = detail::Dev();
    if (!device) return;
    valid_ = gpu::Succeeded(device->GetTexture(0, &saved_));
    // A successful GetTexture hands over a reference. After a failed one the pointer is cleared,
    // so the destructor has nothing to release.
    if (!valid_) saved_ = nullptr;
    device->SetTexture(0, texture);
}

TextureGuard::~TextureGuard() {
    gpu::Device* device = detail::Dev();
    if (valid_ && device) device->SetTexture(0, saved_);
    if (saved_) saved_->Release();
}

StreamSourceGuard::StreamSourceGuard(gpu::VertexBuffer* buffer, std::uint32_t offset,
                                     std::uint32_t stride) {
    gpu::Device* device = detail::Dev();
    if (!device) return;
    valid_ = gpu::Succeeded(device->GetStreamSource(0, &saved_, &offset_, &stride_));
    if (!valid_) saved_ = nullptr;
    device->SetStreamSource(0, buffer, offset, stride);
}

StreamSourceGuard::~StreamSourceGuard() {
    gpu::Device* device = detail::Dev();
    // The saved buffer is bound again before its reference is dropped, so it stays alive until the
    // device holds it once more. The release itself needs no device.
    if (valid_ && device) device->SetStreamSource(0, saved_, offset_, stride_);
    if (saved_) saved_->Release();
}

}  // namespace device_guard
