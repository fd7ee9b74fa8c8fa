// Walks and sort orders of the node lists; context composition of bone nodes.
#include "core/node.h"

namespace vessik {
namespace {

// Live entries first in the given order; expired ones after them.
template <class Node, class Key>
auto by_key(Key key) {
    // Both references are locked for the whole comparison, so key is handed live nodes only. Two
    // expired entries compare false both ways and so count as equal, which keeps this a valid
    // strict ordering for the sort.
    return [key](const std::weak_ptr<Node>& a, const std::weak_ptr<Node>& b) {
        auto x = a.lock();
        auto y = b.lock();
        if (!x || !y) return x != nullptr && y == nullptr;
        return key(*x, *y);
    };
}

}  // namespace

namespace advancer {

// The counter belongs to no single list, so a change counted for one advancer list makes the
// others sort again too. priority is a plain field: assigning it does not move the counter.
void container_t::sort_if_needed() {
    sort_if_stale(
        ptr_container::advancer_list_counter(),
        by_key<node_t>([](const node_t& a, const node_t& b) { return a.priority < b.priority; }));
}

void container_t::call_each(const advance_info_t& info) {
    walk([&](node_t& node) { node.advance(info); });
}

void container_t::call_each_sorted(const advance_info_t& info) {
    sort_if_needed();
    call_each(info);
}

}  // namespace advancer

namespace inputter {

void container_t::dispatch(state_t& state) {
    // A strong reference for the whole dispatch, so that the primary stays
    // itself while the list is walked even if its owner lets it go meanwhile.
    const std::shared_ptr<node_t> primary = primary_.lock();
    if (primary) {
        state.current = primary;
        primary->input(state);
    }
    // With no live primary, the null pointer matches no node here, so every live receiver in the
    // list gets its call.
    walk_shared([&](const std::shared_ptr<node_t>& node) {
        if (node == primary) return;
        state.current = node;
        node->input(state);
    });
    state.current.reset();
}

}  // namespace inputter

namespace draw {

// Setting the same value again leaves the counter alone, so a node may call this each frame
// without forcing a sort.
void node_t::set_priority_id(int priority_id) {
    if (priority_id != priority_id_) ++ptr_container::draw_list_counter();
    priority_id_ = priority_id;
}

void node_t::set_depth(float depth) {
    if (depth != depth_) ++ptr_container::draw_list_counter();
    depth_ = depth;
}

// Nodes given as (id, depth) (1, 2), (0, 1), (1, 5) end up as (0, 1), (1, 5), (1, 2).
void container_t::sort_if_needed() {
    sort_if_stale(ptr_container::draw_list_counter(),
                  by_key<node_t>([](const node_t& a, const node_t& b) {
                      if (a.priority_id() != b.priority_id()) {
                          return a.priority_id() < b.priority_id();
                      }
                      return a.depth() > b.depth();
                  }));
}

// Does not sort: preparation runs in whatever order the list has. An id or depth changed during it
// still counts, because the draw walk checks the counter afterwards.
void container_t::call_each_prepare(context_t& context) {
    walk([&](node_t& node) { node.prepare(context); });
}

void container_t::call_each(context_t& context) {
    sort_if_needed();
    walk([&](node_t& node) { node.draw(context); });
}

void container_t::call_each_ranged(context_t& context, int low, int high) {
    sort_if_needed();
    walk([&](node_t& node) {
        if (node.priority_id() >= low && node.priority_id() <= high) node.draw(context);
    });
}

// Builds a node's context from a copy of its parent's, so fields not set here are inherited and
// the parent stays unchanged.
context_t has_bone_t::compose(const context_t& parent) const {
    context_t own = parent;
    // Identity is recognised by address. An equal matrix in another object gives the same result
    // through the product, and two identities keep the shared object, which the filter test below
    // recognises.
    if (parent.transform == graphic::identity_matrix()) {
        own.transform = bone;
    } else if (bone == graphic::identity_matrix()) {
        own.transform = parent.transform;
    } else {
        // The bone applies first: a bone moving by 10 under a parent scaling by 2 puts the origin
        // at 20.
        own.transform = std::make_shared<const graphic::matrix_t>(*bone * *parent.transform);
    }
    if (texture_filter != 0) {
        own.filter = texture_filter;
    } else if (parent.filter < core::kFilterLinear) {
        graphic::vector3_t scale, translation;
        graphic::quaternion_t rotation;
        // Translation is ignored, so a pure shift keeps the parent's filter, while a scale of 2, a
        // rotation or a failed split selects linear.
        const bool aligned = own.transform == graphic::identity_matrix() ||
                             (decompose_transform(own.transform, scale, rotation, translation) &&
                              scale.x == 1.0f && scale.y == 1.0f && scale.z == 1.0f &&
                              rotation.x == 0.0f && rotation.y == 0.0f && rotation.z == 0.0f);
        own.filter = aligned ? parent.filter : core::kFilterLinear;
    }
    own.blend = blend_preset != -1 ? blend_preset : parent.blend;
    // Must follow the filter choice above, since it is derived from the final filter.
    own.pixel_aligned = own.filter < core::kFilterLinear;
    own.alpha = alpha * parent.alpha;
    return own;
}

void has_bone_t::prepare(context_t& parent) {
    context_t own = compose(parent);
    prepare_with(own, parent);
}

void has_bone_t::draw(context_t& parent) {
    context_t own = compose(parent);
    draw_with(own, parent);
}

// Children receive this node's composed context, not the parent's, which is how transform and
// alpha accumulate down the tree.
void has_children_t::prepare_with(context_t& own, context_t&) {
    children.call_each_prepare(own);
}

void has_children_t::draw_with(context_t& own, context_t&) {
    children.call_each(own);
}

std::shared_ptr<const graphic::matrix_t> make_translation(float x, float y) {
    // Returning the shared object rather than an equal matrix lets compose skip the product.
    if (x == 0.0f && y == 0.0f) return graphic::identity_matrix();
    return std::make_shared<const graphic::matrix_t>(graphic::matrix_t::translation(x, y, 0.0f));
}

}  // namespace draw

namespace render {

void container_t::call_each_prepare(const view_record_t* view) {
    walk([view](node_t& node) { node.prepare(view); });
}

// Uses the same counter as the draw lists, so a change there also makes this list sort again.
void container_t::call_each_render(const layer_record_t& layer) {
    sort_if_stale(
        ptr_container::draw_list_counter(),
        by_key<node_t>([](const node_t& a, const node_t& b) { return a.priority > b.priority; }));
    walk([&layer](node_t& node) { node.render(layer); });
}

}  // namespace render

}  // namespace vessik
