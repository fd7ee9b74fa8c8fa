/*
 * Swaps the texture of one material of a figure's model between the patterns its data lists.
 * build_patterns finds the material by name, keeps its present texture as the original, loads the
 * pictures of the entries and selects the default pattern. After that select chooses a pattern by
 * index and advance runs the frames of a sequence; both change the meshes through apply, which
 * remembers what it put there. Without a matching material the object stays empty and leaves the
 * model alone.
 */
#include "figure/texture_patterns.h"

#include <algorithm>

#include "figure/figure_table.h"
#include "figure/shared_texture.h"
#include "graphics/device/d3d_mesh.h"
#include "graphics/device/d3d_object.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/field/field_model.h"
#include "vlib/path_table.h"

namespace vessik::puppet {

namespace {

constexpr std::int32_t kDefaultPattern = 5;
constexpr std::int32_t kSingleImage = 1;
constexpr std::int32_t kSequence = 0;

std::shared_ptr<D3DTexture> load_pattern_image(const std::string& directory,
                                               const std::string& image) {
    if (image.empty()) return nullptr;
    std::string name = directory + "\\" + image;
    // The dot is looked for in the file name alone, so one in a folder name does not pass for an
    // extension: A becomes A.png, B.png stays.
    if (FileNamePart(image.c_str()).find('.') == std::string::npos) name += ".png";
    return load_shared_texture(CPathTable::Get(path_category::kMesh, name.c_str()));
}

}  // namespace

texture_patterns_t::~texture_patterns_t() {
    if (model_ != nullptr) model_->Release();
}

void texture_patterns_t::apply(const std::shared_ptr<D3DTexture>& texture) {
    if (texture == applied_ || material_ < 0 || model_ == nullptr || model_->object == nullptr)
        return;
    ReplaceMaterialData data;
    data.material = static_cast<std::uint32_t>(material_);
    data.texture = texture.get();
    // applied_ changes just when the replacement went through, so after a failure the same texture
    // is tried again at the next call.
    if (EnumMeshContainers(nullptr, model_->object->frame_root, &ReplaceMaterialTexture, &data))
        applied_ = texture;
}

void texture_patterns_t::select(std::int32_t index) {
    if (index == -1) index = kDefaultPattern;
    // Selecting the current pattern again ends here, so a running sequence is not restarted.
    if (index == selected_) return;
    selected_ = index;
    // Clearing this first stops advance from running the old sequence over the new choice.
    sequence_ = nullptr;
    if (index < 0 || static_cast<std::size_t>(index) >= patterns_.size()) {
        apply(original_);
        return;
    }
    const pattern_t& pattern = patterns_[static_cast<std::size_t>(index)];
    if (!pattern.sequence) {
        // An entry that gave nothing leaves the material as it is.
        if (pattern.texture) apply(pattern.texture);
    } else if (pattern.frames.empty()) {
        apply(original_);
    } else {
        sequence_ = &pattern;
        frame_ = 0;
        remaining_ = pattern.frames.front().duration;
        apply(pattern.frames.front().texture);
    }
}

void texture_patterns_t::advance(double dt) {
    // Written as a negation so that NaN is refused along with zero and negative steps.
    if (sequence_ == nullptr || !(dt > 0)) return;
    remaining_ -= dt;
    if (remaining_ > 0) return;
    frame_ = (frame_ + 1) % static_cast<std::int32_t>(sequence_->frames.size());
    const frame_t& next = sequence_->frames[static_cast<std::size_t>(frame_)];
    // Overrun time counts towards the next frame: 0.05 left, a step of 0.08 and a duration of 0.1
    // leave 0.07. An overrun longer than the next frame is cut to 0.
    remaining_ = std::max(0.0, remaining_ + next.duration);
    apply(next.texture);
}

void texture_patterns_t::keep_alive(std::vector<std::shared_ptr<void>>& list) const {
    for (const pattern_t& pattern : patterns_) {
        if (pattern.texture) list.push_back(pattern.texture);
        for (const frame_t& frame : pattern.frames)
            if (frame.texture) list.push_back(frame.texture);
    }
}

std::unique_ptr<texture_patterns_t> build_patterns(const std::string& directory,
                                                   const pattern_defs_t& defs, CModel* model) {
    auto made = std::make_unique<texture_patterns_t>();
    made->directory_ = directory;
    if (model != nullptr && model->object != nullptr) {
        MatchMaterialData match;
        match.name = defs.material.c_str();
        EnumMeshContainers(nullptr, model->object->frame_root, &MatchMaterialName, &match);
        made->material_ = match.material;
    }
    if (made->material_ >= 0) {
        // Balanced by the Release in the destructor, so the meshes that apply changes stay alive
        // as long as this object.
        model->AddRef();
        made->model_ = model;
        GetMaterialTextureData current;
        current.material = static_cast<std::uint32_t>(made->material_);
        EnumMeshContainers(nullptr, model->object->frame_root, &GetMaterialTexture, &current);
        // The lookup returns a reference, which the shared pointer takes over and gives back
        // through Release.
        if (current.texture != nullptr)
            made->original_ =
                std::shared_ptr<D3DTexture>(current.texture, [](D3DTexture* t) { t->Release(); });
        made->applied_ = made->original_;
        // One pattern per entry, so that pattern indices are entry indices.
        for (const pattern_entry_def_t& entry : defs.entries) {
            texture_patterns_t::pattern_t& pattern = made->patterns_.emplace_back();
            if (entry.kind == kSingleImage) {
                pattern.texture = load_pattern_image(directory, entry.image);
            } else if (entry.kind == kSequence) {
                std::vector<std::shared_ptr<D3DTexture>> images;
                for (const std::string& image : entry.images)
                    images.push_back(load_pattern_image(directory, image));
                // A frame without a usable picture repeats the one before it; with none before it,
                // it shows the original.
                std::shared_ptr<D3DTexture> previous = made->original_;
                std::vector<texture_patterns_t::frame_t> frames;
                for (const auto& [duration, index] : entry.frames) {
                    if (!(duration > 0)) continue;
                    std::shared_ptr<D3DTexture> texture = previous;
                    if (index >= 0 && static_cast<std::size_t>(index) < images.size() &&
                        images[static_cast<std::size_t>(index)])
                        texture = images[static_cast<std::size_t>(index)];
                    if (!frames.empty() && frames.back().texture == texture)
                        frames.back().duration += duration;
                    else
                        frames.push_back({duration, texture});
                    previous = texture;
                }
                // One remaining frame needs no timing and becomes a single image. If none remains,
                // the pattern stays empty and select leaves the material as it is.
                if (frames.size() == 1) {
                    pattern.texture = frames.front().texture;
                } else if (!frames.empty()) {
                    pattern.sequence = true;
                    pattern.frames = std::move(frames);
                }
            }
        }
    }
    // Comes after the loop, since select may keep a pointer into patterns_, which growing the list
    // would invalidate. With fewer than six entries, index 5 falls back to the original.
    made->select(kDefaultPattern);
    return made;
}

}  // namespace vessik::puppet
