// The recording back end: no GPU. It keeps resources in system memory, applies
// clears to render-target pixels, and records every draw call with the state
// it was made in, so that tests can read back what was drawn. Video memory,
// supported formats and program compilation can be set up to fail.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/backend.h"
#include "platform/gpu/device.h"

namespace gpu {

struct RecordedDraw {
    DrawCall call;  // pointers cleared; the bytes are below
    std::vector<std::uint8_t> vertices;
    std::vector<std::uint8_t> indices;
    DeviceState state;
    std::vector<VertexElement> declaration;  // of the declaration set, if any
    std::uint64_t resident_id = 0;           // of the resident source drawn from, if any
};

struct RecordedClear {
    std::vector<Rect> rects;
    std::uint32_t flags = 0;
    Color color = 0;
    float z = 0;
    std::uint32_t stencil = 0;
};

class RecordingBackend : public Backend {
public:
    RecordingBackend();

    const AdapterInfo& adapter() const override { return adapter_; }
    // Tests change the adapter's offer (formats, modes, caps) here.
    AdapterInfo& mutable_adapter() { return adapter_; }

    Hresult Open(Device& device, const PresentParameters& params) override;
    Hresult Reset(Device& device, const PresentParameters& params) override;
    Hresult Present(Device& device) override;
    Hresult CreateTexture(BaseTexture& texture) override;
    Hresult CreateSurface(Surface& surface) override;
    void Upload(Surface&) override {}
    void Download(Surface&) override {}
    std::uint32_t AvailableTextureMem() const override;
    Hresult Clear(Device& device, std::uint32_t count, const Rect* rects, std::uint32_t flags,
                  Color color, float z, std::uint32_t stencil) override;
    Hresult Draw(Device& device, const DrawCall& call) override;
    void ReleaseResident(std::uint64_t id) override;
    Hresult CompileProgram(const std::string& vertex, const std::string& fragment,
                           std::unique_ptr<NativeProgram>* program, std::string* log) override;

    // Video memory for default-pool resources, in bytes; creation beyond it
    // fails with kErrOutOfVideoMemory.
    void set_video_memory(std::uint64_t bytes) { video_memory_ = bytes; }
    // System memory for system-memory resources; beyond it creation fails
    // with kErrOutOfMemory.
    void set_system_memory(std::uint64_t bytes) { system_memory_ = bytes; }
    std::uint64_t video_memory_used() const { return *used_; }
    // Programs fail to compile with this text while it is not empty.
    void set_compile_error(std::string text) { compile_error_ = std::move(text); }
    // Setting the render state fails while it is refused, as on a driver
    // without it (FOGVERTEXMODE on drivers without vertex fog).
    void refuse_render_state(std::uint32_t state, bool refused) {
        std::erase(refused_states_, state);
        if (refused) refused_states_.push_back(state);
    }
    bool AcceptsRenderState(std::uint32_t state) const override {
        return std::find(refused_states_.begin(), refused_states_.end(), state) ==
               refused_states_.end();
    }
    // Reading the render state fails while it is refused, so that callers'
    // handling of a failed read can be shown.
    void refuse_render_state_read(std::uint32_t state, bool refused) {
        std::erase(refused_reads_, state);
        if (refused) refused_reads_.push_back(state);
    }
    bool ReadsRenderState(std::uint32_t state) const override {
        return std::find(refused_reads_.begin(), refused_reads_.end(), state) ==
               refused_reads_.end();
    }

    // Reading the sampler state fails while it is refused; a read of the
    // throwing type throws std::runtime_error, as a failure inside a driver
    // call would unwind the caller.
    void refuse_sampler_state_read(std::uint32_t type, bool refused) {
        std::erase(refused_sampler_reads_, type);
        if (refused) refused_sampler_reads_.push_back(type);
    }
    void throw_on_sampler_state_read(std::uint32_t type) { throwing_sampler_read_ = type; }
    bool ReadsSamplerState(std::uint32_t type) const override;
    // Reading the bound texture, stream and index buffer fails while refused.
    void refuse_binding_reads(bool refused) { bindings_refused_ = refused; }
    bool ReadsBindings() const override { return !bindings_refused_; }

    // Resident data kept as a GPU would keep it: the times a source's data
    // was sent (on its first draw and on the first draw after each change),
    // and whether a source is held.
    std::uint32_t resident_uploads() const { return resident_uploads_; }
    bool holds_resident(std::uint64_t id) const { return resident_versions_.contains(id); }

    const std::vector<RecordedDraw>& draws() const { return draws_; }
    const std::vector<RecordedClear>& clears() const { return clears_; }
    std::uint32_t presents() const { return presents_; }
    std::uint32_t resets() const { return resets_; }
    void ClearRecords();

private:
    Hresult Reserve(Resource& resource, std::uint64_t bytes);

    AdapterInfo adapter_;
    std::uint64_t video_memory_ = 256ull << 20;
    std::uint64_t system_memory_ = ~std::uint64_t(0);
    std::shared_ptr<std::uint64_t> used_ = std::make_shared<std::uint64_t>(0);
    std::shared_ptr<std::uint64_t> system_used_ = std::make_shared<std::uint64_t>(0);
    std::string compile_error_;
    std::vector<std::uint32_t> refused_states_;
    std::vector<std::uint32_t> refused_reads_;
    std::vector<std::uint32_t> refused_sampler_reads_;
    std::uint32_t throwing_sampler_read_ = 0;  // 0: none
    bool bindings_refused_ = false;
    std::map<std::uint64_t, std::uint64_t> resident_versions_;  // by id
    std::uint32_t resident_uploads_ = 0;
    std::vector<RecordedDraw> draws_;
    std::vector<RecordedClear> clears_;
    std::uint32_t presents_ = 0;
    std::uint32_t resets_ = 0;
};

}  // namespace gpu
