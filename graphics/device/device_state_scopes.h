// Scoped records of one sampler state, stream 0 or the index buffer: each
// reads the state first, changes it only when the read succeeded, and writes
// back only what it read. Beside them the alpha scaling of a vertex colour
// by a draw record. Main thread only, on the application object's device.
#pragma once

#include <cstdint>

#include "core/draw_state.h"
#include "platform/gpu/device.h"

namespace vessik::graphic {

// One sampler state of one sampler, set while its owner draws. The owner
// calls restore() at the end of its drawing (the shadow drawing keeps it
// that way); restore() writes back only an armed entry, once.
class sampler_state_entry {
public:
    struct key_t {
        std::uint32_t type = 0;
        std::uint32_t sampler = 0;
    };
    sampler_state_entry(key_t key, std::uint32_t value);
    sampler_state_entry(const sampler_state_entry&) = delete;
    sampler_state_entry& operator=(const sampler_state_entry&) = delete;

    bool armed() const { return armed_; }
    void restore();

private:
    key_t key_;
    std::uint32_t saved_ = 0;
    bool armed_ = false;
};

// The minification then the magnification filter of sampler 0 set to one
// filter (a D3DTEXTUREFILTERTYPE value); given back in reverse order. When
// setting the second throws, the first is given back before the exception
// leaves.
class sampler_state_guard {
public:
    explicit sampler_state_guard(std::uint32_t filter);
    sampler_state_guard(const sampler_state_guard&) = delete;
    sampler_state_guard& operator=(const sampler_state_guard&) = delete;

private:
    // An entry that restores itself when it goes, so that a made first entry
    // unwinds when making the second one throws.
    struct scoped_entry_t : sampler_state_entry {
        using sampler_state_entry::sampler_state_entry;
        ~scoped_entry_t() { restore(); }
    };
    // Destroyed in reverse: the magnification filter first.
    scoped_entry_t min_;
    scoped_entry_t mag_;
};

// Vertex stream 0 unbound while open; buffer, offset and stride given back.
class stream_source_guard {
public:
    stream_source_guard();
    ~stream_source_guard();
    stream_source_guard(const stream_source_guard&) = delete;
    stream_source_guard& operator=(const stream_source_guard&) = delete;

private:
    std::uint32_t stream_ = 0;
    gpu::VertexBuffer* saved_ = nullptr;
    std::uint32_t offset_ = 0, stride_ = 0;
    bool armed_ = false;
};

// The index buffer unbound while open.
class index_buffer_guard {
public:
    index_buffer_guard();
    ~index_buffer_guard();
    index_buffer_guard(const index_buffer_guard&) = delete;
    index_buffer_guard& operator=(const index_buffer_guard&) = delete;

private:
    gpu::IndexBuffer* saved_ = nullptr;
    bool armed_ = false;
};

// The colour with its alpha byte scaled by factor x the record's alpha
// (truncated, held to 0..255); returned as it is when that product is
// exactly 1.
std::uint32_t scale_colour_alpha(const draw_state_t& record, std::uint32_t colour, double factor);

}  // namespace vessik::graphic
