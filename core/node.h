// The node interfaces of a scene and their lists. Lists hold weak references,
// so a list never keeps a node alive; sorted lists sort again (stable) when
// their change counter moved.
#pragma once

#include <cstdint>
#include <memory>

#include "core/advance_info.h"
#include "core/draw_state.h"
#include "core/matrix.h"
#include "core/ptr_container.h"

namespace vessik {

namespace advancer {

class node_t {
public:
    node_t() = default;
    node_t(const node_t&) = delete;
    node_t& operator=(const node_t&) = delete;
    virtual ~node_t() = default;
    virtual void advance(const advance_info_t& info) = 0;

    int priority = 0;  // lists advance ascending
};

class container_t : public ptr_container::container_t<node_t> {
public:
    // Every live node's advance, in list order.
    void call_each(const advance_info_t& info);
    // Sorts by ascending priority when the advancer-list counter moved, then
    // call_each.
    void call_each_sorted(const advance_info_t& info);
    void sort_if_needed();
};

}  // namespace advancer

namespace ptr_container {

// Appends a weak reference to node (nothing for null) and counts an advancer
// list change. Returns node.
template <class T>
std::shared_ptr<T> push_weak(advancer::container_t& list, std::shared_ptr<T> node) {
    if (node) {
        list.append(std::weak_ptr<advancer::node_t>(node));
        ++advancer_list_counter();
    }
    return node;
}

}  // namespace ptr_container

namespace inputter {

class node_t {
public:
    node_t() = default;
    node_t(const node_t&) = delete;
    node_t& operator=(const node_t&) = delete;
    virtual ~node_t() = default;
    virtual void input(const state_t& state) = 0;

    int priority = 0;
};

// A core's input receivers and its primary receiver, which gets every
// dispatch first. The primary is held weakly: the receiver that makes itself
// primary sets it, and a receiver that ends drops out by itself.
class container_t : public ptr_container::container_t<node_t> {
public:
    template <class T>
    std::shared_ptr<T> add(std::shared_ptr<T> node) {
        if (node) append(std::weak_ptr<node_t>(node));
        return node;
    }

    // An empty reference clears the primary receiver.
    void set_primary(std::weak_ptr<node_t> node) { primary_ = std::move(node); }
    const std::weak_ptr<node_t>& primary() const { return primary_; }

    // Hands state to the live primary receiver, then to every other live
    // receiver in the order they were added, with state.current naming the
    // receiver being called; state.current is empty again afterwards. The
    // primary is called once even when it is also in the list; a receiver that
    // ends during the dispatch is not called. A dispatch started by a receiver
    // leaves expired entries for the outermost one to unlink.
    void dispatch(state_t& state);

private:
    std::weak_ptr<node_t> primary_;
};

}  // namespace inputter

namespace draw {

using context_t = draw_state_t;

class node_t {
public:
    node_t() = default;
    node_t(const node_t&) = delete;
    node_t& operator=(const node_t&) = delete;
    virtual ~node_t() = default;
    virtual void prepare(context_t&) {}
    virtual void draw(context_t& context) = 0;

    int priority_id() const { return priority_id_; }
    float depth() const { return depth_; }
    // Both count a draw-list change when the value changes.
    void set_priority_id(int priority_id);
    void set_depth(float depth);

private:
    int priority_id_ = 0;
    float depth_ = 0.0f;
};

// A draw list: ascending priority id, equal ids by descending depth.
class container_t : public ptr_container::container_t<node_t> {
public:
    // Appends a weak reference (nothing for null), counts a draw-list change
    // and returns node.
    template <class T>
    std::shared_ptr<T> add(std::shared_ptr<T> node) {
        if (node) {
            append(std::weak_ptr<node_t>(node));
            ++ptr_container::draw_list_counter();
        }
        return node;
    }
    void sort_if_needed();
    void call_each_prepare(context_t& context);
    // Sorted draw walk.
    void call_each(context_t& context);
    // Sorted draw walk over the nodes whose priority id is in [low, high].
    void call_each_ranged(context_t& context, int low, int high);
};

namespace detail {
using container_t = draw::container_t;
}

// A node with its own transform (bone), filter, blend preset and alpha that
// composes the context for its hooks.
class has_bone_t : public node_t {
public:
    void prepare(context_t& parent) final;
    void draw(context_t& parent) final;

    std::shared_ptr<const graphic::matrix_t> bone = graphic::identity_matrix();
    int texture_filter = 0;  // 0 = decided from the parent
    int blend_preset = -1;   // -1 = the parent's
    double alpha = 1.0;

protected:
    virtual void prepare_with(context_t&, context_t&) {}
    virtual void draw_with(context_t& own, context_t& parent) = 0;

private:
    context_t compose(const context_t& parent) const;
};

class has_children_t : public has_bone_t {
public:
    detail::container_t children;

protected:
    void prepare_with(context_t& own, context_t& parent) override;
    void draw_with(context_t& own, context_t& parent) override;
};

// A translation by (x, y, 0), or the shared identity when both are 0.
std::shared_ptr<const graphic::matrix_t> make_translation(float x, float y);

class matrix_holder_t {
public:
    void assign(std::shared_ptr<const graphic::matrix_t>&& matrix) { matrix_ = std::move(matrix); }
    const std::shared_ptr<const graphic::matrix_t>& get() const { return matrix_; }

private:
    std::shared_ptr<const graphic::matrix_t> matrix_ = graphic::identity_matrix();
};

}  // namespace draw

namespace render {

// The 3D layer's shared camera record (defined by the graphics layer).
struct view_record_t;

// What every render node receives for one layer of the 3D picture.
struct layer_record_t {
    const view_record_t* view = nullptr;
    std::int32_t layer = 0;
    std::int32_t frame = 0;  // counts 3D draws, so batches draw once a frame
    bool fog = false;
    bool second = false;
};

class node_t {
public:
    node_t() = default;
    node_t(const node_t&) = delete;
    node_t& operator=(const node_t&) = delete;
    virtual ~node_t() = default;
    // Once per frame before any layer.
    virtual void prepare(const view_record_t*) {}
    virtual void render(const layer_record_t& layer) = 0;

    float priority = 0.0f;  // lists render descending
};

class container_t : public ptr_container::container_t<node_t> {
public:
    template <class T>
    std::shared_ptr<T> add(std::shared_ptr<T> node) {
        if (node) {
            append(std::weak_ptr<node_t>(node));
            ++ptr_container::draw_list_counter();
        }
        return node;
    }
    void call_each_prepare(const view_record_t* view);
    void call_each_render(const layer_record_t& layer);
};

}  // namespace render

}  // namespace vessik
