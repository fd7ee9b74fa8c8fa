// One frame of the sample field at 1280 x 720 on the OpenGL back end (Mesa
// off-screen where there is no GPU): the mirrored pass, the background, the
// main pass with its shadow map, the glare composite and the present, with
// the sample field's model and extension file and plain-coloured pictures.
#include <benchmark/benchmark.h>

#include "bench/graphics/sample_field_gl.h"

namespace {

void BM_RenderFieldScene_SampleFieldOpenGl(benchmark::State& state) {
    SampleFieldGl field;
    if (!field.why_not().empty()) {
        state.SkipWithError(field.why_not().c_str());
        return;
    }
    for (auto _ : state) field.DrawFrame();
    state.counters["shadows"] = field_render_state().shadow != nullptr ? 1 : 0;
    state.counters["reflect"] = field_render_state().reflect ? 1 : 0;
}
BENCHMARK(BM_RenderFieldScene_SampleFieldOpenGl)->Unit(benchmark::kMillisecond);

}  // namespace
