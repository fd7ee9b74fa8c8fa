/*
 * Hangs models on named frames of a figure and starts trails between two such frames. An accessory
 * lives in a numbered slot of the figure's list and owns one reference to its model. Its two
 * per-frame steps depend on each other: follow moves the model only while prepare has marked it
 * shown, and prepare sets the drawn flag only once follow has placed it. Trails take their ends
 * from the figure's frames or from the model in a slot.
 */
#include "figure/accessories.h"

#include <algorithm>

#include "figure/figure.h"
#include "figure/locus.h"
#include "figure/model_part.h"
#include "figure/texture_patterns.h"
#include "graphics/device/d3d_mesh.h"
#include "graphics/device/d3d_object.h"
#include "graphics/field/field_model.h"
#include "platform/win/code_page.h"

namespace vessik::puppet {

namespace {

// Slot value for a trail on the figure's own frames; accessory slots start at 0, so it cannot
// clash with one.
constexpr std::int32_t kFigureLocus = -1;

// Wraps a new reference in a shared_ptr whose deleter gives that reference back instead of
// deleting the model. The model must not be null.
std::shared_ptr<void> model_reference(CModel* model) {
    model->AddRef();
    return std::shared_ptr<void>(model, [](void* m) { static_cast<CModel*>(m)->Release(); });
}

// The name at `index` of the figure's frame names, or empty.
std::string frame_name(const figure_record_t* record, std::int32_t index) {
    // Callers read the empty name as "no frame", so a bad index needs no check of its own on their
    // side.
    if (record == nullptr || index < 0 ||
        static_cast<std::size_t>(index) >= record->locater_names.size())
        return {};
    return record->locater_names[static_cast<std::size_t>(index)];
}

}  // namespace

// Takes over the caller's reference to the model without adding one; the destructor releases it.
// The model may be null.
accessory_t::accessory_t(std::int32_t index, std::string source, std::string frame_name,
                         std::unique_ptr<locater_t> locater, CModel* model)
    : index_(index),
      source_(std::move(source)),
      frame_name_(std::move(frame_name)),
      locater_(std::move(locater)),
      model_(model) {}

accessory_t::~accessory_t() {
    if (model_ != nullptr) model_->Release();
}

void accessory_t::follow() {
    if (!shown_ || model_ == nullptr || !locater_) return;
    model_->SetWorldMatrix(*locater_->matrix());
    CModel::Update(model_, nullptr, 0.0);
    placed_ = true;
}

// Expired requests are dropped from the back only, so an expired one ahead of a live one stays
// until the live one ends. The list still empties once all have expired, which hides the
// accessory, as does an alpha below 1.
void accessory_t::prepare(std::int32_t draw_alpha) {
    if (model_ == nullptr) return;
    while (!requests_.empty() && requests_.back().expired()) requests_.pop_back();
    shown_ = draw_alpha >= 1 && !requests_.empty();
    // The walk over the meshes is made only when the alpha changes. Without a loaded object the
    // applied value stays as it was, so a later call tries again.
    if (draw_alpha != applied_alpha_ && model_->object != nullptr) {
        applied_alpha_ = draw_alpha;
        ApplyAlphaData data;
        data.alpha = draw_alpha;
        EnumMeshContainers(nullptr, model_->object->frame_root, &ApplyMeshAlpha, &data);
    }
    // Drawn only once it has been put on its frame.
    if (shown_ && placed_)
        model_->flags |= kModelDrawn;
    else
        model_->flags &= ~kModelDrawn;
}

// The token is held weakly: a request ends when its owner lets the token go, with no call to
// withdraw it.
void accessory_t::add_request(std::weak_ptr<const void> token) {
    requests_.push_back(std::move(token));
}

// Gives null when the copy has no frame of that name. The clone loads the model again from its
// source, and requests are not carried over.
std::shared_ptr<accessory_i> accessory_t::clone_for(implement_t& copy) const {
    std::unique_ptr<locater_t> locater = copy.make_locater(frame_name_);
    if (!locater) return nullptr;
    return std::make_shared<accessory_t>(index_, source_, frame_name_, std::move(locater),
                                         load_figure_model(source_, 0));
}

void attach_accessory(implement_t& figure, std::int32_t index, const std::string& model_name) {
    std::unique_ptr<locater_t> locater;
    std::string frame;
    if (!model_name.empty() && index >= 0 && figure.record != nullptr &&
        figure.record->accessory_anchors &&
        static_cast<std::size_t>(index) < figure.record->accessory_anchors->size()) {
        frame = frame_name(figure.record,
                           (*figure.record->accessory_anchors)[static_cast<std::size_t>(index)]);
        if (!frame.empty()) locater = figure.make_locater(frame);
    }
    // Any failed check above ends here, so an empty model name or an unknown frame clears the slot
    // instead of keeping the old accessory.
    if (!locater) {
        release_accessory(figure, index);
        return;
    }
    const auto slot = static_cast<std::size_t>(index);
    // Growing leaves null slots in between: index 3 on an empty list makes four slots, with 0 to 2
    // empty.
    if (figure.accessories.size() <= slot) figure.accessories.resize(slot + 1);
    figure.accessories[slot] = std::make_shared<accessory_t>(
        index, model_name, frame, std::move(locater), load_figure_model(model_name, 0));
}

void release_accessory(implement_t& figure, std::int32_t index) {
    if (index >= 0 && static_cast<std::size_t>(index) < figure.accessories.size())
        figure.accessories[static_cast<std::size_t>(index)].reset();
}

void begin_locus(implement_t& figure, std::int32_t slot,
                 const std::shared_ptr<const locus_param_t>& param) {
    if (figure.scene == nullptr || !param || !figure.player || figure.record == nullptr ||
        !figure.record->locus_def)
        return;
    const locus_def_t& def = *figure.record->locus_def;
    const std::array<std::string, 2> names{frame_name(figure.record, def.first_anchor),
                                           frame_name(figure.record, def.second_anchor)};
    std::array<std::unique_ptr<locater_t>, 2> ends;
    if (slot == kFigureLocus) {
        // An end without a name or frame stays null and is passed on that way.
        for (std::size_t i = 0; i < 2; ++i)
            if (!names[i].empty()) ends[i] = figure.make_locater(names[i]);
    } else if (slot >= 0 && static_cast<std::size_t>(slot) < figure.accessories.size()) {
        auto* accessory =
            dynamic_cast<accessory_t*>(figure.accessories[static_cast<std::size_t>(slot)].get());
        CModel* model = accessory != nullptr ? accessory->model() : nullptr;
        if (model != nullptr && model->object != nullptr) {
            for (std::size_t i = 0; i < 2; ++i) {
                const gpu::Frame* frame =
                    names[i].empty() ? nullptr
                                     : gpu::FrameFind(model->object->frame_root, names[i].c_str());
                // The locater gets a weak pointer to the accessory, because the frame belongs to
                // the accessory's model and the trail should not keep it alive.
                if (frame != nullptr)
                    ends[i] = std::make_unique<model_locater_t>(
                        accessory->weak_from_this(), static_cast<const ObjectFrame*>(frame));
            }
        }
    }
    std::shared_ptr<D3DTexture> texture;
    std::int32_t mode = 0;
    float repeat = 1.0f;
    if (param->texture.empty()) {
        // The figure's own texture and orientation; its repeat is not used.
        texture = locus_texture(win::UpperCaseAscii932(def.texture));
        mode = def.mode;
    } else {
        texture = locus_texture(param->texture);
    }
    // Values set in the parameters win over those chosen above. With a texture of its own and no
    // mode, a trail gets mode 0, not the figure's; without a repeat it gets 1.
    if (param->mode) mode = *param->mode;
    if (param->repeat) repeat = *param->repeat;
    std::shared_ptr<locus_t> locus =
        make_locus(*figure.scene, std::move(ends), param, std::move(texture), mode, repeat);
    // Copied here first, since the next line moves the pointer away.
    figure.player->record().locus = locus;
    figure.loci.push_back(std::move(locus));
}

// Appends references to what the figure uses, so the resources last as long as the caller keeps
// the list. Empty slots and accessories without a model are passed over.
void keep_alive(implement_t& figure, std::vector<std::shared_ptr<void>>& list) {
    if (figure.holder) figure.holder->keep_alive(list);
    for (const auto& held : figure.accessories)
        if (auto* accessory = dynamic_cast<accessory_t*>(held.get()))
            if (accessory->model() != nullptr) list.push_back(model_reference(accessory->model()));
    if (auto* patterns = dynamic_cast<texture_patterns_t*>(figure.patterns.get()))
        patterns->keep_alive(list);
}

}  // namespace vessik::puppet
