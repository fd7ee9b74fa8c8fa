// Menu costs on the recording device: one frame of the widget registry (its
// update and stencilled draw) with 50 widgets in 5 groups, aligned item text
// with its layout cache warm and cold, a full-screen blurred backdrop, a grid
// menu of 1,000 rows (layout, scrolling, drawing its visible cells) and 500
// font texts sharing their fonts.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graphics/device/d3d_application.h"
#include "graphics/text/d3d_font.h"
#include "graphics/text/font_preset.h"
#include "graphics/text/gdiplus_resources.h"
#include "platform/gpu/recording_backend.h"
#include "ui/bokeh.h"
#include "ui/font_text.h"
#include "ui/grid_menu.h"
#include "ui/make_font.h"
#include "ui/menu_item.h"
#include "ui/widget.h"
#include "ui/widget_base.h"
#include "ui/widgets.h"

namespace {

// A 1280 x 720 recording device with a stencil; false when it cannot start.
bool StartDevice(const std::shared_ptr<gpu::RecordingBackend>& backend) {
    gpu::SetBackendFactory([backend](std::string*) { return backend; });
    if (!LoadDirect3D9Ex(false)) return false;
    d3d_present_parameters = {};
    d3d_present_parameters.back_buffer_width = 1280;
    d3d_present_parameters.back_buffer_height = 720;
    d3d_present_parameters.auto_depth_stencil_format = gpu::kFmtD24S8;
    return D3DApp::SetDevice(&d3d_present_parameters, gpu::kDevTypeHal) == gpu::kOk &&
           gpu::Succeeded(d3d_app->device->BeginScene());
}

void EndDevice() {
    reset_d3d_application_for_testing();
    gpu::SetBackendFactory({});
}

// The device and the font presets for the text benchmarks; false after
// marking the run skipped.
bool StartTextDevice(benchmark::State& state,
                     const std::shared_ptr<gpu::RecordingBackend>& backend) {
    InitGdiplus();
    BuildFontPresets();
    if (StartDevice(backend)) return true;
    state.SkipWithError("no device");
    EndDevice();
    return false;
}

void EndTextDevice() {
    ReleaseAllFonts();
    reset_font_presets_for_testing();
    EndDevice();
}

// A widget drawing one box.
class box_widget_t final : public menu2::CWidget {
public:
    box_widget_t(float x, float y) : CWidget(x, y) {}
    void Draw(bool) override {
        const std::array<vessik::widget::colour_vertex_t, 4> quad = {
            {{x(), y(), 0, 1, 0xFF204060u},
             {x() + 40, y(), 0, 1, 0xFF204060u},
             {x() + 40, y() + 20, 0, 1, 0xFF204060u},
             {x(), y() + 20, 0, 1, 0xFF204060u}}};
        vessik::widget::draw_fan(quad);
    }
    std::uint32_t Input(const menu2::SInput&, std::uint32_t) override { return 0; }
};

void BM_menu_WidgetsUpdateAndDraw50In5Groups(benchmark::State& state) {
    auto backend = std::make_shared<gpu::RecordingBackend>();
    if (!StartDevice(backend)) {
        state.SkipWithError("no device");
        EndDevice();
        return;
    }
    menu2::CWidgets& registry = menu2::CWidgets::GetInstance();
    registry.ResetForTesting();
    std::vector<std::shared_ptr<box_widget_t>> widgets;
    for (int group = 0; group < 5; ++group) {
        for (int i = 0; i < 10; ++i) {
            widgets.push_back(std::make_shared<box_widget_t>(i * 50.0f, group * 30.0f));
            if (i == 0) registry.Focus(widgets.back().get());
        }
    }
    for (auto _ : state) {
        backend->ClearRecords();
        registry.Update(1.0 / 60);
        registry.Draw();
        registry.AdvanceFrameStamp();
    }
    state.counters["draws_per_frame"] = static_cast<double>(backend->draws().size());
    widgets.clear();
    registry.ResetForTesting();
    EndDevice();
}
BENCHMARK(BM_menu_WidgetsUpdateAndDraw50In5Groups);

// Right-aligned item text: arg 0 keeps the layout cache (measured once), arg
// 1 changes the item every draw (measured every time).
void BM_menu_ItemText(benchmark::State& state) {
    auto backend = std::make_shared<gpu::RecordingBackend>();
    InitGdiplus();
    BuildFontPresets();
    std::shared_ptr<D3DFont> font;
    if (!StartDevice(backend) || !(font = menu2::MakeFont(20, 0, false))) {
        state.SkipWithError("no device or font");
        EndDevice();
        return;
    }
    menu2::CMenu2Item item(menu2::CMenu2Item::kAlignRight | menu2::CMenu2Item::kHangingPunctuation,
                           "\x82\xCD\x82\xA2\x81\x41Item text", {});
    menu2::CMenu2Item::SDrawParam parameter;
    parameter.font = font.get();
    parameter.item = &item;
    parameter.width = 300;
    parameter.height = 30;
    const bool miss = state.range(0) != 0;
    menu2::CMenu2Item::CDefaultDraw(parameter);  // warm the glyphs
    for (auto _ : state) {
        backend->ClearRecords();
        if (miss) item.Touch();
        menu2::CMenu2Item::CDefaultDraw(parameter);
    }
    font.reset();
    ReleaseAllFonts();
    reset_font_presets_for_testing();
    EndDevice();
}
BENCHMARK(BM_menu_ItemText)->Arg(0)->Arg(1);

void BM_menu_FullScreenBackdrop(benchmark::State& state) {
    auto backend = std::make_shared<gpu::RecordingBackend>();
    if (!StartDevice(backend)) {
        state.SkipWithError("no device");
        EndDevice();
        return;
    }
    {
        std::unique_ptr<menu2::bokeh_t> holder;
        for (auto _ : state) {
            backend->ClearRecords();
            benchmark::DoNotOptimize(menu2::DrawBokeh(holder, {0, 0, 1280, 720}, 1.0f));
        }
    }
    EndDevice();
}
BENCHMARK(BM_menu_FullScreenBackdrop);

// A grid menu of 1,000 rows, 10 rows high: arg 0 fits its width to the
// texts again after its items changed (measuring every row) and lays it out,
// arg 1 scrolls a row and draws it (the visible cells only).
void BM_menu_GridMenu1000Rows(benchmark::State& state) {
    auto backend = std::make_shared<gpu::RecordingBackend>();
    if (!StartTextDevice(state, backend)) return;
    int cells = 0;
    {
        const bool draw = state.range(0) != 0;
        auto menu = std::make_shared<menu2::CMenu2>(100.0f, 100.0f, draw ? 300.0f : menu2::kAuto,
                                                    240.0f, nullptr);
        for (int row = 0; row < 1000; ++row)
            menu->AddItem(menu2::CMenu2Item(0, "Row " + std::to_string(row), {}));
        menu->item_draw = [&cells](const menu2::CMenu2&, const menu2::CMenu2Item::SDrawParam& p) {
            ++cells;
            menu2::CMenu2Item::CDefaultDraw(p);
        };
        menu->Validate();
        menu->Draw(false);  // warm the glyphs
        int row = 0;
        for (auto _ : state) {
            backend->ClearRecords();
            if (draw) {
                row = (row + 1) % 990;
                menu->SetCursor({0, row}, true);
                menu->Draw(false);
            } else {
                menu->RowAt(row).Touch();
                menu->dirty_flags |= menu2::CMenu2::kItemsCleared;
                menu->ResolveAutoSizes();
                menu->Validate();
            }
        }
        state.counters["cells_per_draw"] =
            draw ? static_cast<double>(cells - 10) / static_cast<double>(state.iterations()) : 0.0;
    }
    EndTextDevice();
}
BENCHMARK(BM_menu_GridMenu1000Rows)->Arg(0)->Arg(1);

// 500 font texts in five sizes, prepared and drawn each frame; they share
// five fonts.
void BM_menu_FontTexts500(benchmark::State& state) {
    auto backend = std::make_shared<gpu::RecordingBackend>();
    if (!StartTextDevice(state, backend)) return;
    {
        std::vector<std::unique_ptr<vessik::widget::font_text_t>> texts;
        for (int i = 0; i < 500; ++i) {
            texts.push_back(std::make_unique<vessik::widget::font_text_t>(
                16 + 4 * (i % 5), static_cast<float>(i % 25) * 50, static_cast<float>(i / 25) * 36,
                0xFFFFFFFFu, 1.0));
            texts.back()->set_text("Text " + std::to_string(i));
        }
        vessik::draw_state_t context;
        for (auto _ : state) {
            backend->ClearRecords();
            for (auto& text : texts) {
                text->prepare(context);
                text->draw(context);
            }
        }
        std::set<const D3DFont*> fonts;
        for (auto& text : texts) fonts.insert(text->font());
        state.counters["fonts"] = static_cast<double>(fonts.size());
    }
    EndTextDevice();
}
BENCHMARK(BM_menu_FontTexts500);

}  // namespace
