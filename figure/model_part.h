// The model part: a figure drawn as an X-file model by the field renderer.
// It plays the model's animation sets with short blends (a motion cut off
// early gives way to the last one that played long enough), turns the model
// smoothly toward the figure's facing, and builds the model's world matrix
// from the figure's placement. Models have no direction variants.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>

#include "figure/holder.h"

class CModel;
class D3DObject;

namespace vessik::puppet {

// Loads the model "mesh\<name>" (with its extension file when there is one)
// through the load accelerator's holder when one lives; the model comes with
// one reference for the caller and is neither drawn nor updated by the scene
// until asked. Null when the file does not load.
CModel* load_figure_model(const std::string& name, std::int32_t model_flag);

class model_t final : public holder_t {
public:
    // `fast_turn` doubles the turning rate. `figure` receives the model's
    // per-phase render calls (null: none).
    model_t(const std::string& name, std::int32_t model_flag, bool fast_turn, implement_t* figure);
    ~model_t() override;

    void keep_alive(std::vector<std::shared_ptr<void>>& list) override;
    void reset_turn() override { shown_yaw_ = std::numeric_limits<float>::quiet_NaN(); }
    float displayed_yaw() const override { return shown_yaw_out_; }
    std::unique_ptr<locater_t> make_frame_locater(std::weak_ptr<const void> owner,
                                                  const std::string& frame_name) override;
    void apply_alpha(CModel* drawn) override;
    double motion_length_any(const std::string& motion) override { return motion_length(motion); }
    double motion_length(const std::string& motion) override;
    bool play(const std::string& motion, bool random_start) override;
    bool play_from(const std::string& motion, double start) override;
    bool play_times(const std::string& motion, double start, std::int32_t count) override;
    void stop() override;
    std::uint32_t step_rate() const override { return kStepRate; }
    void advance(double dt) override;
    void place(const render::view_record_t* pass, const gpu::Vector3& position,
               const gpu::Vector3& scale, float tilt, float tilt_pivot, float extra,
               std::uint32_t colour) override;
    void draw(const render_callback_param_t& param, std::uint32_t opacity,
              render_param_t& figure) override;

    CModel* model() const { return model_; }
    std::int32_t current_set() const { return current_set_; }
    std::int32_t passes_left() const { return passes_left_; }
    float turn_rate() const { return turn_rate_; }

    static constexpr std::uint32_t kStepRate = 60;

private:
    enum class mode_t : std::uint32_t { looped = 0, once = 1 };
    enum class end_t { none, count_passes, stop };
    struct set_t {
        std::int32_t index = -1;
        double period = 0;
    };
    struct history_t {
        set_t set;
        mode_t mode = mode_t::looped;
        double time = 0;
    };

    set_t lookup(const std::string& motion) const;
    double blend_for(double new_period);
    bool start(const set_t& set, mode_t mode, end_t end, double blend, double start_time);
    void set_mode(mode_t mode);
    void set_end(end_t end);
    void turn(double dt);
    static void on_end(D3DObject* object, const char* set_name, void* data, void* user);
    static int on_draw(CModel* model, int before, std::int32_t group, std::int32_t level,
                       std::uint32_t mask, void* user, void* hook_user);

    CModel* model_ = nullptr;  // holds one reference
    std::int32_t passes_left_ = 0;
    std::int32_t current_set_ = -1;
    end_t end_ = end_t::none;
    gpu::Vector3 last_pos_;
    float last_scale_x_ = 0, last_scale_y_ = 0, last_yaw_ = 0, last_angle_ = 0, last_pivot_ = 0;
    float shown_yaw_ = std::numeric_limits<float>::quiet_NaN();
    float shown_yaw_out_ = 0;
    float turn_rate_;
    std::int32_t alpha_ = 255;
    std::shared_ptr<std::int32_t> alpha_state_;
    std::deque<history_t> history_;  // newest first
};

}  // namespace vessik::puppet
