// The recording device of the graphics tests with the resource paths of the
// program, so that pictures load by category as the program loads them; and
// a plain figure as a part's draw sees it.
#pragma once

#include "core/product.h"
#include "figure/holder.h"
#include "graphics/tests/graphics_fixture.h"
#include "vlib/path_table.h"

namespace figure_testing {

class PartsTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(product::kKeyPathW);
    }
};

// A figure without render parameters of its own, inverted when asked.
class plain_figure_t final : public vessik::puppet::render_param_t {
public:
    bool has_render_params() const override { return false; }
    bool render_params(vessik::puppet::render_params_t&) override { return false; }
    bool inverted() override { return invert; }
    bool invert = false;
};

}  // namespace figure_testing
