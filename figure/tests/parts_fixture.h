// The recording device of the graphics tests with the resource paths of the
// program, so that pictures load by category as the program loads them.
#pragma once

#include "core/product.h"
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

}  // namespace figure_testing
