// What a figure carries on its frames: accessory models fixed to a named
// frame and shown while a motion asks for them, the trail loci that a
// motion begins between two frames of the figure or of an accessory, and
// the references that keep a figure's loaded data alive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "figure/figure_extras.h"
#include "figure/holder.h"

class CModel;

namespace vessik::puppet {

class implement_t;

class accessory_t final : public accessory_i, public std::enable_shared_from_this<accessory_t> {
public:
    // Holds one reference of `model` (may be null).
    accessory_t(std::int32_t index, std::string source, std::string frame_name,
                std::unique_ptr<locater_t> locater, CModel* model);
    ~accessory_t() override;

    void follow() override;
    void prepare(std::int32_t draw_alpha) override;
    void add_request(std::weak_ptr<const void> token) override;
    std::shared_ptr<accessory_i> clone_for(implement_t& copy) const override;

    std::int32_t index() const { return index_; }
    const std::string& source() const { return source_; }
    CModel* model() const { return model_; }
    bool shown() const { return shown_; }
    bool placed() const { return placed_; }

private:
    std::int32_t index_;
    std::string source_;
    std::string frame_name_;
    std::unique_ptr<locater_t> locater_;
    CModel* model_;
    std::vector<std::weak_ptr<const void>> requests_;
    std::int32_t applied_alpha_ = -1;
    bool shown_ = false;
    bool placed_ = false;
};

// Attaches the model `model_name` to slot `index` at the frame the figure
// data's accessory anchors name for that slot, replacing what the slot
// held; an empty name, a slot or anchor out of range or a missing frame
// empties the slot instead.
void attach_accessory(implement_t& figure, std::int32_t index, const std::string& model_name);
void release_accessory(implement_t& figure, std::int32_t index);

// Begins a trail locus for the playing motion: slot -1 sweeps between the
// two frames of the figure's own locus definition, another slot between
// those frames of that slot's accessory model. Nothing without a scene, a
// playing motion or a locus definition.
void begin_locus(implement_t& figure, std::int32_t slot,
                 const std::shared_ptr<const locus_param_t>& param);

// Appends what keeps the figure's loaded data alive: the part's own, each
// accessory's model, then every texture of the patterns.
void keep_alive(implement_t& figure, std::vector<std::shared_ptr<void>>& list);

}  // namespace vessik::puppet
