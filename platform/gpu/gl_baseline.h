// The bare OpenGL baseline that the back end's benchmarks measure against:
// textured, blended screen quads drawn with the GL calls the back end makes
// for one draw each (vertices into a ring buffer, one draw call per quad),
// straight into the window, with a minimal shader.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace gpu {

class BareGlQuads {
public:
    // Null, with the reason, when no OpenGL 3.3 core context can be made.
    // The shader is compiled here.
    static std::unique_ptr<BareGlQuads> Create(std::uint32_t width, std::uint32_t height,
                                               std::string* why);
    ~BareGlQuads();
    BareGlQuads(const BareGlQuads&) = delete;
    BareGlQuads& operator=(const BareGlQuads&) = delete;

    // One frame: clears, draws `count` quads of `size` pixels in rows from
    // the top left (wrapping at the target's right and bottom edges, as
    // QuadOrigin places them), presents, and waits until the GPU is done.
    void DrawFrame(std::uint32_t count, float size);

private:
    struct Gl;
    explicit BareGlQuads(std::unique_ptr<Gl> gl);
    std::unique_ptr<Gl> gl_;
};

// Where quad `index` of `size` pixels lies on a target `width` pixels wide
// and `height` high: rows from the top left, starting over at the bottom.
struct QuadOrigin {
    float x, y;
};
QuadOrigin PlaceQuad(std::uint32_t index, float size, std::uint32_t width, std::uint32_t height);

// Waits until every OpenGL command given so far on the calling thread's
// current context has run: the device's back end leaves its context current
// after Present, so a benchmark measures a frame to its end.
void FinishCurrentGlWork();

// Counts the samples that pass the depth and stencil tests on the current
// context between Begin and End: the pixels a stretch of drawing fills.
// The query object is made on the first Begin, on the context current then,
// and lives as long as that context; every later call must find that
// context current.
class GlSamplesCounter {
public:
    GlSamplesCounter() = default;
    GlSamplesCounter(const GlSamplesCounter&) = delete;
    GlSamplesCounter& operator=(const GlSamplesCounter&) = delete;

    bool running() const { return running_; }
    // Does nothing while counting.
    void Begin();
    // The samples since Begin, waiting for the renderer; 0 when not running.
    std::uint64_t End();

private:
    std::uint32_t query_ = 0;
    bool running_ = false;
};

}  // namespace gpu
