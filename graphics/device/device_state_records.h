// Shared records of device states (blend, camera, projection, light), their
// capture and apply operations, copy-on-write for holders, and the scoped
// guards that set a known drawing state and give the previous one back. Every
// guard reads a state before setting it and leaves alone a state it could not
// read, on opening and on closing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/matrix.h"
#include "graphics/device/graphic_presets.h"
#include "platform/gpu/device.h"

class D3DTexture;

namespace vessik::graphic {

class texture_t;

using blend_holder_t = std::shared_ptr<const raw_blend_t>;
using blend_ex_holder_t = std::shared_ptr<const raw_blend_ex_t>;
using camera_holder_t = std::shared_ptr<const raw_camera_t>;
using projection_holder_t = std::shared_ptr<const FLDPERS>;
using light_holder_t = std::shared_ptr<const gpu::Light>;

// The device of the graphics layer, or null.
gpu::Device* device();

void default_blend(blend_holder_t& holder);
void default_blend_ex(blend_ex_holder_t& holder);
// Reads source, destination and operation; shares presets 1 to 6 when they
// match (never 0), else owns a record with index -1. False (holder
// unchanged) when the device cannot be read.
bool capture_blend(blend_holder_t& holder);
bool capture_blend_ex(blend_ex_holder_t& holder);
void share_blend_ex(blend_ex_holder_t& holder, const raw_blend_ex_t& record);
void apply_blend(const raw_blend_t& record);
void apply_blend_ex(const raw_blend_ex_t& record);
void apply_blend_preset(int index);

// Writes its record's blend back when it closes.
class blend_guard_t {
public:
    blend_guard_t() = default;
    ~blend_guard_t();
    blend_guard_t(const blend_guard_t&) = delete;
    blend_guard_t& operator=(const blend_guard_t&) = delete;
    // Captures the device's blend; false when it could not be read.
    bool capture() { return capture_blend(record); }

    blend_holder_t record;
};

// Copy-on-write: a record used only by this holder is kept, a shared one is
// copied, an empty holder gets a zero record.
raw_camera_t& unshare_camera(std::shared_ptr<raw_camera_t>& holder);
FLDPERS& unshare_projection(std::shared_ptr<FLDPERS>& holder);
gpu::Light& unshare_light(std::shared_ptr<gpu::Light>& holder);

// Saved device states, written back in reverse order.
class state_stack_t {
public:
    state_stack_t() = default;
    ~state_stack_t() { restore(); }
    state_stack_t(const state_stack_t&) = delete;
    state_stack_t& operator=(const state_stack_t&) = delete;

    void render(std::uint32_t state, std::uint32_t value);
    void sampler(std::uint32_t sampler, std::uint32_t type, std::uint32_t value);
    void stage(std::uint32_t stage, std::uint32_t type, std::uint32_t value);
    // Colour and alpha of the stage: the texture times the vertex colour.
    void modulating_stage(std::uint32_t stage);
    void restore();

private:
    enum class kind_t : std::uint8_t { render, sampler, stage };
    struct saved_t {
        kind_t kind;
        std::uint32_t unit, type, value;
    };
    std::vector<saved_t> saved_;
};

// Binds a texture object's device texture (or none) to stage 0.
class texture_stage_guard {
public:
    // Saves stage 0 and unbinds it.
    texture_stage_guard() : texture_stage_guard(static_cast<const D3DTexture*>(nullptr)) {}
    explicit texture_stage_guard(const D3DTexture* texture);
    // Saves stage 0 and binds `texture` (loaded on first use) through bind().
    static texture_stage_guard with_texture(texture_t* texture) {
        return texture_stage_guard(binding_t{}, texture);
    }
    ~texture_stage_guard();
    texture_stage_guard(const texture_stage_guard&) = delete;
    texture_stage_guard& operator=(const texture_stage_guard&) = delete;

    // Binds the texture to the guard's stage, loading it first; none (or one
    // that failed to load) leaves the stage empty.
    void bind(texture_t* texture);

private:
    struct binding_t {};
    texture_stage_guard(binding_t, texture_t* texture);

    int stage_ = 0;
    gpu::BaseTexture* saved_ = nullptr;
    bool read_ = false;
};

class fvf_guard {
public:
    explicit fvf_guard(std::uint32_t fvf);
    ~fvf_guard();
    fvf_guard(const fvf_guard&) = delete;
    fvf_guard& operator=(const fvf_guard&) = delete;

private:
    std::uint32_t saved_ = 0;
    bool read_ = false;
};

// Vertex stream 0 and the index buffer, unbound while open.
class stream_guard {
public:
    stream_guard();
    ~stream_guard();
    stream_guard(const stream_guard&) = delete;
    stream_guard& operator=(const stream_guard&) = delete;

private:
    gpu::VertexBuffer* buffer_ = nullptr;
    std::uint32_t offset_ = 0, stride_ = 0;
    bool stream_read_ = false;
    gpu::IndexBuffer* indices_ = nullptr;
    bool indices_read_ = false;
};

// The state of 2D drawing: pre-transformed coloured vertices, no depth test,
// alpha test and blending on, clamped point or linear sampling, ordinary
// alpha blending.
class scoped_2d_state {
public:
    scoped_2d_state();
    ~scoped_2d_state();
    scoped_2d_state(const scoped_2d_state&) = delete;
    scoped_2d_state& operator=(const scoped_2d_state&) = delete;

private:
    fvf_guard fvf_;
    texture_stage_guard texture_;
    stream_guard streams_;
    state_stack_t states_;
    blend_guard_t blend_;
};

// The state of 3D drawing: lighting and depth test on, light 0 remembered.
class scoped_3d_state {
public:
    scoped_3d_state();
    ~scoped_3d_state();
    scoped_3d_state(const scoped_3d_state&) = delete;
    scoped_3d_state& operator=(const scoped_3d_state&) = delete;

    bool pixel_shader_20 = false;

private:
    texture_stage_guard texture_;
    stream_guard streams_;
    state_stack_t states_;
    blend_guard_t blend_;
    std::shared_ptr<gpu::Light> light0_;
};

// Sets the world transform to the identity (also the application object's
// copy) while open, when the device's world transform could be read; gives
// the read one back when it closes. The device is the process-wide
// application object's, which outlives every drawing scope.
class world_transform_saver_t {
public:
    world_transform_saver_t();
    ~world_transform_saver_t();
    world_transform_saver_t(const world_transform_saver_t&) = delete;
    world_transform_saver_t& operator=(const world_transform_saver_t&) = delete;

private:
    gpu::Matrix saved_;
    bool read_ = false;
};

// The states an effect pass changes, given back when the scope closes, each
// only when it could be read, in this order: the light's enable flag, the
// held object, the texture stage states, the render states (last set first),
// the index buffer, vertex stream 0 and the stage-0 texture. Opening it
// unbinds the index buffer and the stage-0 texture.
class scoped_effect_pass_state {
public:
    scoped_effect_pass_state();
    ~scoped_effect_pass_state();
    scoped_effect_pass_state(const scoped_effect_pass_state&) = delete;
    scoped_effect_pass_state& operator=(const scoped_effect_pass_state&) = delete;

    void render(std::uint32_t state, std::uint32_t value) { render_states_.render(state, value); }
    void stage(std::uint32_t stage, std::uint32_t type, std::uint32_t value) {
        stage_states_.stage(stage, type, value);
    }
    // Keeps `object` alive until the scope closes.
    void hold(std::shared_ptr<void> object) { held_ = std::move(object); }
    // Switches light `index` on or off for the pass (once per scope).
    void light_enable(std::uint32_t index, bool enable);

private:
    // Declared in reverse order of their restoring.
    texture_stage_guard texture_;
    stream_guard streams_;
    state_stack_t render_states_;
    state_stack_t stage_states_;
    std::shared_ptr<void> held_;
    struct light_t {
        std::uint32_t index = 0;
        std::int32_t enabled = 0;
        bool read = false;
    } light_;
};

// The graphics layer's use-shaders flag (1 normally); models draw with
// vertex shaders only while it is set.
int& use_shaders();

// Texture stages that draw white minus the texture colour, times the vertex
// colour; shaders are off while open.
class auto_invert_texture01_t {
public:
    auto_invert_texture01_t();
    ~auto_invert_texture01_t();
    auto_invert_texture01_t(const auto_invert_texture01_t&) = delete;
    auto_invert_texture01_t& operator=(const auto_invert_texture01_t&) = delete;

private:
    state_stack_t states_;
    int use_shaders_;
};

// An inverted-drawing guard that a holder keeps engaged or empty.
using invert_slot_t = std::optional<auto_invert_texture01_t>;
// The model draw hook of inverted drawing: at the start of a model's draw in
// phase 1, 2, 3, 8, 9, 10 or 11 it opens a fresh guard in the slot; every
// other call closes an open one. Nothing happens once the slot is gone.
std::function<int(int phase, bool start)> invert_draw_hook(std::weak_ptr<invert_slot_t> slot);

// The view matrix of a camera and the normalised projection of a field
// perspective (first three columns divided by element (3, 4) unless it is 0
// or 1).
gpu::Matrix camera_view(const raw_camera_t& camera);
gpu::Matrix normalised_projection(const FLDPERS& perspective);
gpu::Matrix normalise_projection(gpu::Matrix projection);
// The shared view and projection matrices, rebuilt on request from the
// global camera and field perspective records.
const std::shared_ptr<gpu::Matrix>& view_matrix();
const std::shared_ptr<gpu::Matrix>& projection_matrix();
void rebuild_view_matrix(const raw_camera_t& camera);
void rebuild_projection_matrix(const FLDPERS& perspective);

// Copies count rows of bytes between buffers of different strides.
void copy_rows(void* destination, const void* source, std::size_t count,
               std::size_t destination_stride, std::size_t source_stride, std::size_t row_length);

}  // namespace vessik::graphic
