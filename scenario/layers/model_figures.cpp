// Animated-model figures without the model library.
#include "scenario/layers/model_figures.h"

#include "app/settings_values.h"
#include "core/log.h"
#include "scenario/layers/picture_functions.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/layers/scene_draw.h"
#include "scenario/player/scenario_host.h"
#include "scenario/title/title_flags.h"
#include "script/script_hooks.h"

namespace {

// Answers the two model-figure calls without ever drawing a model. Both work mainly by logging and
// by changing the default layer name they share with the picture functions. Just one case touches
// the layer list: an empty name with mode 1 drops the entries of kind 3.
constexpr std::int32_t kModelFigureKind = 3;
constexpr std::int32_t kRemoveAllMode = 1;
constexpr double kDefaultFade = 0.3;

}  // namespace

void _l2d_layer(const std::string& model, const std::string& layer) {
    if (model.empty() || model.front() != '#') SetMeFlag(model.c_str(), /*save=*/true);
    log_printf("%s", "エラー：Live2がリンクされていないため _l2d_layer は未実装です。");
    scenario_functions::default_layer_name() = layer.empty() ? "BG" : layer;
}

void _l2d_stand(const std::string& name, std::int32_t mode, double time) {
    double fade = time >= 0 ? time : kDefaultFade;
    if (settings_values().AdvEffectEnable == 0 || replay_state().replaying) fade = 0;
    if (scenario_frame_state().skipping) fade = 0;
    if (!name.empty() || mode != kRemoveAllMode) {
        log_printf("%s", "エラー：Live2がリンクされていないため _l2d_stand は未実装です。");
        scenario_functions::default_layer_name() = name;
        return;
    }
    // The capture is asked for while the figures are still in the list, so that the picture that
    // fades can show them.
    CaptureAndFade(fade);
    scenario_layers().remove_if(
        [](const scenario_layer_t& entry) { return entry.kind == kModelFigureKind; });
}
