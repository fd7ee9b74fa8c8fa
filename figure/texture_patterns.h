// Texture patterns of a model figure: alternative textures for one named
// material, single pictures or timed frame sequences, of which each motion
// that starts selects one by index.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "figure/figure_extras.h"

class CModel;
class D3DTexture;

namespace vessik::puppet {

struct pattern_defs_t;

class texture_patterns_t final : public patterns_i {
public:
    struct frame_t {
        double duration = 0;  // seconds
        std::shared_ptr<D3DTexture> texture;
    };
    // A single texture (no frames) or a frame sequence.
    struct pattern_t {
        bool sequence = false;
        std::shared_ptr<D3DTexture> texture;
        std::vector<frame_t> frames;
    };

    ~texture_patterns_t() override;

    // -1 selects pattern 5; an index past the last pattern restores the
    // material's own texture.
    void select(std::int32_t index) override;
    // Moves the running sequence on by at most one frame.
    void advance(double dt) override;
    // Appends a reference to every texture of the patterns.
    void keep_alive(std::vector<std::shared_ptr<void>>& list) const;

    std::int32_t material() const { return material_; }
    std::int32_t selected() const { return selected_; }
    std::int32_t frame() const { return frame_; }
    double remaining() const { return remaining_; }
    D3DTexture* applied() const { return applied_.get(); }
    D3DTexture* original() const { return original_.get(); }
    const std::vector<pattern_t>& patterns() const { return patterns_; }

private:
    friend std::unique_ptr<texture_patterns_t> build_patterns(const std::string& directory,
                                                              const pattern_defs_t& defs,
                                                              CModel* model);
    void apply(const std::shared_ptr<D3DTexture>& texture);

    std::string directory_;
    std::vector<pattern_t> patterns_;
    CModel* model_ = nullptr;  // holds one reference while set
    std::int32_t material_ = -1;
    std::shared_ptr<D3DTexture> original_;
    std::int32_t selected_ = -1;
    std::shared_ptr<D3DTexture> applied_;
    const pattern_t* sequence_ = nullptr;
    std::int32_t frame_ = 0;
    double remaining_ = 0;
};

// The patterns of `defs` over `model`'s material of that name, their
// pictures in `directory` (resolved in the mesh folder, ".png" when the
// name has none). Pattern 5 is selected at once.
std::unique_ptr<texture_patterns_t> build_patterns(const std::string& directory,
                                                   const pattern_defs_t& defs, CModel* model);

}  // namespace vessik::puppet
