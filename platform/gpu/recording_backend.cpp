// The recording back end.
#include "platform/gpu/recording_backend.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/gpu/format.h"

namespace gpu {
namespace {

// Gives back the video memory a resource took when the resource goes.
class Reservation : public NativeObject {
public:
    Reservation(std::shared_ptr<std::uint64_t> used, std::uint64_t bytes)
        : used_(std::move(used)), bytes_(bytes) {
        *used_ += bytes_;
    }
    ~Reservation() override { *used_ -= bytes_; }

private:
    // Shared with the back end, so a resource destroyed after it still subtracts from a live
    // counter.
    std::shared_ptr<std::uint64_t> used_;
    std::uint64_t bytes_;
};

class RecordedProgram : public NativeProgram {};

// Multiplies in 64 bits and divides last, so formats under 8 bits per pixel are not rounded to
// nothing: 4 x 4 at 4 bits is 64 bits, or 8 bytes. An unknown format counts as 0.
std::uint64_t SurfaceBytes(const SurfaceDesc& d) {
    const FormatInfo* info = FindFormat(d.format);
    if (!info) return 0;
    return std::uint64_t(d.width) * d.height * info->bits / 8;
}

}  // namespace

RecordingBackend::RecordingBackend() {
    AdapterIdentifier& id = adapter_.identifier;
    std::strcpy(id.driver, "recording");
    std::strcpy(id.description, "Recording device (no GPU)");
    std::strcpy(id.device_name, "\\\\.\\DISPLAY1");
    id.driver_version = (std::uint64_t(1) << 48) | (std::uint64_t(2) << 32) | (3u << 16) | 4u;
    adapter_.desktop = {1280, 720, 60, kFmtX8R8G8B8};
    for (auto [w, h] :
         {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}, {1280u, 720u}, {1920u, 1080u}}) {
        adapter_.modes.push_back({w, h, 60, kFmtX8R8G8B8});
    }
    adapter_.monitor = {0, 0, 1280, 720};
    FillCommonAdapter(adapter_);
    // Set after the common values are filled in, so that these limits are the ones that stand.
    adapter_.caps.max_texture_width = adapter_.caps.max_texture_height = 8192;
    adapter_.caps.num_simultaneous_rts = 4;
    adapter_.multisample_types = {2, 4};
}

Hresult RecordingBackend::Open(Device&, const PresentParameters&) {
    return kOk;
}

Hresult RecordingBackend::Reset(Device&, const PresentParameters&) {
    ++resets_;
    return kOk;
}

Hresult RecordingBackend::Present(Device&) {
    ++presents_;
    return kOk;
}

// Charges system-memory and scratch resources to one counter and default-pool ones to the other;
// other pools succeed uncharged. The limit is inclusive: with 255 MiB of 256 in use, 1 MiB more
// fits and 2 MiB fail. On failure the resource and the counter are left as they were.
Hresult RecordingBackend::Reserve(Resource& resource, std::uint64_t bytes) {
    if (resource.GetPool() == Pool::kSystemMem || resource.GetPool() == Pool::kScratch) {
        if (*system_used_ + bytes > system_memory_) return kErrOutOfMemory;
        resource.set_native(std::make_unique<Reservation>(system_used_, bytes));
        return kOk;
    }
    if (resource.GetPool() != Pool::kDefault) return kOk;
    if (*used_ + bytes > video_memory_) return kErrOutOfVideoMemory;
    resource.set_native(std::make_unique<Reservation>(used_, bytes));
    return kOk;
}

// One reservation covers all levels, so a texture is charged whole or not at all: 4 x 4 at 32 bits
// with its full chain takes 64 + 16 + 4 = 84 bytes.
Hresult RecordingBackend::CreateTexture(BaseTexture& texture) {
    std::uint64_t bytes = 0;
    for (Surface* s : texture.surfaces()) bytes += SurfaceBytes(s->desc());
    return Reserve(texture, bytes);
}

Hresult RecordingBackend::CreateSurface(Surface& surface) {
    return Reserve(surface, SurfaceBytes(surface.desc()));
}

// The limit can be lowered below what is in use, so that case gives 0 instead of wrapping; larger
// remainders are capped to 32 bits.
std::uint32_t RecordingBackend::AvailableTextureMem() const {
    const std::uint64_t left = video_memory_ > *used_ ? video_memory_ - *used_ : 0;
    return std::uint32_t(std::min<std::uint64_t>(left, 0xFFFFFFFFu));
}

Hresult RecordingBackend::Clear(Device& device, std::uint32_t count, const Rect* rects,
                                std::uint32_t flags, Color color, float z, std::uint32_t stencil) {
    RecordedClear record{{rects, rects + count}, flags, color, z, stencil};
    // Recorded before the checks below, so a clear without a colour target or pixels is still
    // listed.
    clears_.push_back(record);
    Surface* target = device.state().render_targets[0];
    if (!(flags & kClearTarget) || !target || target->pixels().empty()) return kOk;
    const DeviceState& st = device.state();
    const SurfaceDesc& d = target->desc();
    const Rect area = ClearArea(st);
    std::vector<Rect> areas;
    if (count == 0) {
        areas.push_back(area);
    } else {
        // A rectangle outside the area ends up with left >= right or top >= bottom, and the loops
        // below then paint nothing: 150..200 cut to 0..100 becomes 150..100.
        for (std::uint32_t i = 0; i < count; ++i)
            areas.push_back({std::max(area.left, rects[i].left), std::max(area.top, rects[i].top),
                             std::min(area.right, rects[i].right),
                             std::min(area.bottom, rects[i].bottom)});
    }
    // Pixels outside the rectangles must survive, and the whole surface is written back, so the
    // CPU copy has to be current first.
    target->SyncToCpu();
    auto argb = ReadArgb(d.format, target->pixels().data(), target->pitch(), d.width, d.height);
    for (const Rect& r : areas) {
        for (std::int32_t y = std::max(0, r.top); y < std::min<std::int32_t>(r.bottom, d.height);
             ++y)
            for (std::int32_t x = std::max(0, r.left); x < std::min<std::int32_t>(r.right, d.width);
                 ++x)
                argb[std::size_t(y) * d.width + x] = color;
    }
    WriteArgb(d.format, argb.data(), d.width, d.height, target->pixels().data(), target->pitch());
    target->MarkCpuWritten();
    return kOk;
}

Hresult RecordingBackend::Draw(Device& device, const DrawCall& call) {
    RecordedDraw record;
    record.call = call;
    // The caller's memory need not outlive the call, so these pointers are dropped and the bytes
    // are copied below.
    record.call.vertices = nullptr;
    record.call.indices = nullptr;
    record.call.declared_layout = nullptr;
    if (device.state().declaration) record.declaration = device.state().declaration->elements();
    std::uint32_t vertex_count = call.vertex_count;
    record.vertices.assign(call.vertices,
                           call.vertices + std::size_t(vertex_count) * call.vertex_stride);
    if (call.indices) {
        const std::size_t size = call.index_format == kFmtIndex32 ? 4 : 2;
        record.indices.assign(call.indices, call.indices + call.index_count * size);
    }
    record.state = device.state();
    if (call.resident) {
        record.resident_id = call.resident->id;
        // An upload is counted when the id is new or its version differs from the one last drawn:
        // versions 5, 5, 6 count two.
        const auto [kept, added] =
            resident_versions_.try_emplace(call.resident->id, call.resident->version);
        if (added || kept->second != call.resident->version) ++resident_uploads_;
        kept->second = call.resident->version;
    }
    draws_.push_back(std::move(record));
    return kOk;
}

// Forgetting the id makes its next draw count as an upload again.
void RecordingBackend::ReleaseResident(std::uint64_t id) {
    resident_versions_.erase(id);
}

Hresult RecordingBackend::CompileProgram(const std::string& vertex, const std::string& fragment,
                                         std::unique_ptr<NativeProgram>* program,
                                         std::string* log) {
    if (!compile_error_.empty()) {
        if (log) *log = compile_error_;
        return kErrFail;
    }
    if (vertex.find("main") == std::string::npos || fragment.find("main") == std::string::npos) {
        if (log) *log = "error: a shader has no main function";
        return kErrFail;
    }
    *program = std::make_unique<RecordedProgram>();
    return kOk;
}

bool RecordingBackend::ReadsSamplerState(std::uint32_t type) const {
    // Tested first, so a type both refused and throwing throws.
    if (type == throwing_sampler_read_) throw std::runtime_error("sampler state read");
    return std::find(refused_sampler_reads_.begin(), refused_sampler_reads_.end(), type) ==
           refused_sampler_reads_.end();
}

// Resets, resident uploads and the resident versions are kept, so a test that counts uploads after
// this must compare with the earlier number.
void RecordingBackend::ClearRecords() {
    draws_.clear();
    clears_.clear();
    presents_ = 0;
}

std::shared_ptr<Backend> CreateRecordingBackend() {
    return std::make_shared<RecordingBackend>();
}

}  // namespace gpu
