// Node lists, suicide lists, the pre-shared factory and take-along holders.
#include "core/node.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/pre_shared.h"
#include "core/scene_core.h"
#include "core/suicider.h"
#include "core/take_along_holder.h"
#include "core/tests/scene_fakes.h"

namespace vessik::testing {
namespace {

// An advancer that records its name into a shared log and may act on a walk.
class named_t : public advancer::node_t, public suicider::node_t, public suicider::has_on_suicide {
public:
    named_t(std::string name, std::vector<std::string>& log, int priority = 0)
        : name(std::move(name)), log(log) {
        // The parameter hides the inherited member of the same name, so this-> is needed.
        this->priority = priority;
    }
    void advance(const advance_info_t& info) override {
        log.push_back(name);
        if (action) action(info);
    }
    // The suffix records which path ended the node, its own suicide or the teardown of the list
    // that owns it, and the shared log shows where that fell among the other calls.
    void on_suicide(bool by_teardown) override {
        log.push_back(name + (by_teardown ? ":teardown" : ":suicide"));
    }
    std::string name;
    std::vector<std::string>& log;
    // Runs after the name has been logged, so the order of a walk is recorded even when the action
    // kills the node.
    std::function<void(const advance_info_t&)> action;
};

TEST(NodeListTest, ANodeThatKillsItselfIsErasedOnlyByTheOutermostWalk) {
    std::vector<std::string> log;
    suicider::list_t owners;
    advancer::container_t list;
    auto a = std::make_shared<named_t>("a", log);
    auto b = std::make_shared<named_t>("b", log);
    ptr_container::push_weak(list, a);
    ptr_container::push_weak(list, b);
    suicider::attach(owners, a);
    suicider::attach(owners, b);
    named_t* raw_b = b.get();
    // From here on owners holds the only strong references and list just weak ones. A node
    // therefore dies as soon as its suicide list lets go of it, and its entry in list merely
    // expires. The raw pointers are valid only until then.
    a.reset();
    b.reset();

    // Nested: a walks the list again; b dies inside the nested walk.
    bool nested = false;
    raw_b->action = [&](const advance_info_t&) {
        if (nested) node_suicide(raw_b);
    };
    named_t* raw_a = dynamic_cast<named_t*>(owners[0].get());
    // The flag is set before the inner walk starts, so the inner call of a returns at once and the
    // recursion stops at two levels. The same flag tells b that it is being reached from the
    // nested walk and should die there.
    raw_a->action = [&](const advance_info_t& info) {
        if (nested) return;
        nested = true;
        list.call_each(info);
        EXPECT_EQ(list.size(), 2u) << "a nested walk never erases";
    };
    list.call_each(advance_info_t{});
    EXPECT_EQ(list.size(), 1u) << "the outer walk reached the dead entry and erased it";
    // The outer walk logs the first a, the nested walk logs the second a, then b and its suicide.
    // When the outer walk goes on to b's entry it has expired, so it adds no second b.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "b", "b:suicide"}));

    // Self-kill during the outermost walk erases its own entry.
    raw_a->action = [&](const advance_info_t&) { node_suicide(raw_a); };
    list.call_each(advance_info_t{});
    EXPECT_EQ(list.size(), 0u);
    // The suicide removed the strong reference from owners, and this time the outermost walk was
    // the one running, so it could erase the weak entry too.
    EXPECT_TRUE(owners.empty());
}

TEST(NodeListTest, AttachingANodeToItsOwnListChangesNothing) {
    std::vector<std::string> log;
    suicider::list_t owners, others;
    auto a = std::make_shared<named_t>("a", log);
    auto b = std::make_shared<named_t>("b", log);
    suicider::attach(owners, a);
    suicider::attach(owners, b);
    // Removing and appending a again would leave b, a; the order checks below tell that apart from
    // leaving the list alone.
    suicider::attach(owners, a);
    ASSERT_EQ(owners.size(), 2u);
    EXPECT_EQ(owners[0], a) << "a keeps its place at the front";
    EXPECT_EQ(owners[1], b);
    EXPECT_EQ(a->owner(), &owners);

    // Another list takes it over.
    suicider::attach(others, a);
    // Attaching to another list is a move: a leaves the old list, so a single list owns it and
    // owner() names that list.
    EXPECT_EQ(owners, (suicider::list_t{b}));
    EXPECT_EQ(others, (suicider::list_t{a}));
    EXPECT_EQ(a->owner(), &others);
}

TEST(NodeListTest, ANodeAddedDuringAWalkIsReachedInTheSamePass) {
    std::vector<std::string> log;
    advancer::container_t list;
    // push_weak returns the node it was given. The list keeps only a weak entry, so the returned
    // pointer is what keeps a node made in the call alive.
    auto first = ptr_container::push_weak(list, std::make_shared<named_t>("first", log));
    std::shared_ptr<named_t> late;
    first->action = [&](const advance_info_t&) {
        // The push happens while the list is being walked, so the walk must cope with the list
        // growing under it and must check its end afresh. The test on late limits this to one
        // extra node, and storing the result keeps that node alive until the walk reaches it.
        if (!late) late = ptr_container::push_weak(list, std::make_shared<named_t>("late", log));
    };
    list.call_each(advance_info_t{});
    EXPECT_EQ(log, (std::vector<std::string>{"first", "late"}));
}

TEST(NodeListTest, AppendingPrunesExpiredEntriesAtBothEndsOnly) {
    std::vector<std::string> log;
    advancer::container_t list;
    auto a = ptr_container::push_weak(list, std::make_shared<named_t>("a", log));
    auto b = ptr_container::push_weak(list, std::make_shared<named_t>("b", log));
    auto c = ptr_container::push_weak(list, std::make_shared<named_t>("c", log));
    a.reset();
    c.reset();
    ptr_container::push_weak(list, std::shared_ptr<named_t>());
    EXPECT_EQ(list.size(), 3u) << "a null node appends nothing and prunes nothing";
    auto d = ptr_container::push_weak(list, std::make_shared<named_t>("d", log));
    // Appending d drops the expired a at the front and the expired c at the back, which leaves b
    // and d: 3 - 2 + 1 = 2.
    EXPECT_EQ(list.size(), 2u);
}

TEST(NodeListTest, AdvancerListsSortByAscendingPriorityStably) {
    std::vector<std::string> log;
    advancer::container_t list;
    auto a = ptr_container::push_weak(list, std::make_shared<named_t>("a", log, 5));
    auto b = ptr_container::push_weak(list, std::make_shared<named_t>("b", log, -1));
    auto c = ptr_container::push_weak(list, std::make_shared<named_t>("c", log, 5));
    auto d = ptr_container::push_weak(list, std::make_shared<named_t>("d", log, 0));
    list.call_each_sorted(advance_info_t{});
    // Lower numbers come first: -1, then 0, then the two nodes with priority 5, where a stays
    // ahead of c because it was added earlier.
    EXPECT_EQ(log, (std::vector<std::string>{"b", "d", "a", "c"}));
}

class drawn_t : public draw::node_t {
public:
    drawn_t(std::string name, std::vector<std::string>& log, int id, float depth)
        : name(std::move(name)), log(log) {
        set_priority_id(id);
        set_depth(depth);
    }
    void draw(draw::context_t& context) override {
        log.push_back(name);
        seen = context;
    }
    std::string name;
    std::vector<std::string>& log;
    draw::context_t seen;
};

TEST(NodeListTest, DrawListsSortByPriorityIdThenDescendingDepthAndResortOnChange) {
    std::vector<std::string> log;
    draw::container_t list;
    auto a = list.add(std::make_shared<drawn_t>("a", log, 2, 0.0f));
    auto b = list.add(std::make_shared<drawn_t>("b", log, 1, 0.1f));
    auto c = list.add(std::make_shared<drawn_t>("c", log, 1, 0.9f));
    draw::context_t context;
    list.call_each(context);
    // Id 1 is drawn before id 2, and within id 1 the larger depth goes first, so c at 0.9 precedes
    // b at 0.1.
    EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a"}));
    log.clear();
    // The test does not ask for a sort after this change. The next call_each has to notice the new
    // id by itself and move a from last place to first.
    a->set_priority_id(0);
    list.call_each(context);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "b"}));
    log.clear();
    // Both bounds are inclusive: the range 1 to 1 still draws c and b, and leaves out a, whose id
    // is now 0.
    list.call_each_ranged(context, 1, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"c", "b"}));
}

TEST(NodeListTest, RenderListsSortByDescendingPriority) {
    struct rendered_t : render::node_t {
        rendered_t(int id, float p, std::vector<int>& log) : id(id), log(log) { priority = p; }
        void render(const render::layer_record_t&) override { log.push_back(id); }
        int id;
        std::vector<int>& log;
    };
    std::vector<int> log;
    render::container_t list;
    auto a = list.add(std::make_shared<rendered_t>(1, 0.5f, log));
    auto b = list.add(std::make_shared<rendered_t>(2, 2.0f, log));
    auto c = list.add(std::make_shared<rendered_t>(3, -1.0f, log));
    list.call_each_render({});
    // The order is 2.0, 0.5, -1.0, so the highest priority comes first, the reverse of the
    // advancer lists.
    EXPECT_EQ(log, (std::vector<int>{2, 1, 3}));
}

// Keeps a copy of the context that its base hands to draw_with, so the test can see what the
// node's own bone, alpha and blend made of the parent's context.
class bone_t : public draw::has_bone_t {
public:
    void draw_with(draw::context_t& own, draw::context_t&) override { seen = own; }
    draw::context_t seen;
};

TEST(NodeListTest, BoneNodesInheritBlendAndSwitchToLinearWhenScaled) {
    draw::context_t root;
    root.filter = core::kFilterPoint;
    root.blend = 2;
    root.alpha = 0.5;
    struct parent_t : draw::has_children_t {};
    auto parent = std::make_shared<parent_t>();
    auto scaled = parent->children.add(std::make_shared<bone_t>());
    auto moved = parent->children.add(std::make_shared<bone_t>());
    scaled->bone = std::make_shared<const graphic::matrix_t>(graphic::matrix_t::scaling(2, 2, 1));
    moved->bone = draw::make_translation(3.0f, 4.0f);
    moved->alpha = 0.5;
    parent->draw(root);
    EXPECT_EQ(scaled->seen.blend, 2) << "blend preset -1 takes the parent's";
    // A bone that scales switches from the root's point filter to linear, while the pure
    // translation below keeps the point filter.
    EXPECT_EQ(scaled->seen.filter, core::kFilterLinear);
    EXPECT_EQ(moved->seen.filter, core::kFilterPoint);
    // Alphas multiply down the tree: the root's 0.5 times the node's 0.5 gives 0.25.
    EXPECT_DOUBLE_EQ(moved->seen.alpha, 0.25);
    EXPECT_EQ(draw::make_translation(0.0f, 0.0f), graphic::identity_matrix());
}

// Registers itself in a list from inside its own constructor, which works because pre_shared::make
// passes a shared pointer to the object under construction as the first argument. With fail set,
// it throws after the weak entry already exists. The counter is static so that it can be read once
// the object is gone.
struct registering_t : advancer::node_t {
    static inline int destructions = 0;
    registering_t(const std::shared_ptr<registering_t>& self, advancer::container_t& list,
                  bool fail) {
        ptr_container::push_weak(list, self);
        if (fail) throw std::runtime_error("constructor failed");
    }
    ~registering_t() override { ++destructions; }
    void advance(const advance_info_t&) override {}
};

TEST(PreSharedTest, AConstructorThatThrowsAfterRegisteringIsFreedWithoutItsDestructor) {
    advancer::container_t list;
    registering_t::destructions = 0;
    EXPECT_THROW(pre_shared::make<registering_t>(list, true), std::runtime_error);
    // C++ runs no destructor for an object whose constructor threw, so the shared pointer made
    // beforehand must release the storage without calling it.
    EXPECT_EQ(registering_t::destructions, 0);
    ASSERT_EQ(list.size(), 1u);
    // The entry written before the throw stays in the list, but it has expired, so a walk cannot
    // reach the half-built object.
    EXPECT_TRUE(list.entries().front().expired());

    auto made = pre_shared::make<registering_t>(list, false);
    // An object whose constructor finished does get its destructor, exactly once, when the last
    // reference goes.
    made.reset();
    EXPECT_EQ(registering_t::destructions, 1);
}

TEST(PreSharedTest, WeakSelfIsSetOnceConstructionEnded) {
    struct selfish_t : pre_shared::enable_pre_shared_from_this<selfish_t> {
        explicit selfish_t(const std::shared_ptr<selfish_t>&) {
            // The weak self pointer is still empty inside the constructor, so code running there
            // has to use the self argument; shared_from_this() works only after make has returned.
            during = weak_from_this().expired();
        }
        bool during = false;
    };
    auto made = pre_shared::make<selfish_t>();
    EXPECT_TRUE(made->during);
    EXPECT_EQ(made->shared_from_this(), made);
}

using TakeAlongTest = SceneTest;

TEST_F(TakeAlongTest, AHolderWhoseWatchedObjectsDieEmptiesAndRemovesItself) {
    auto scene = pre_shared::make<core::core_t>();
    auto holder = std::make_shared<
        core::TAKE_ALONG_HOLDER::take_along_holder_t<std::shared_ptr<const void>>>();
    auto watched1 = std::make_shared<int>(1);
    auto watched2 = std::make_shared<int>(2);
    auto payload = std::make_shared<int>(3);
    std::weak_ptr<int> payload_watch = payload;
    holder->add(watched1, payload);
    holder->add(watched2, std::make_shared<int>(4));
    // Leaves the holder as the payload's only owner, so payload_watch shows when the holder lets
    // go of it.
    payload.reset();
    auto implement = core::TAKE_ALONG_HOLDER::make_take_along(*scene, holder);
    CProcess body("Camp");
    scene->advance(&body, false, 0.1);
    EXPECT_TRUE(implement->alive());
    watched1.reset();
    scene->advance(&body, false, 0.1);
    // The tick works from the last entry towards the first. The entry of watched1 is dead, but the
    // live entry of watched2 comes after it, so the tick stops there and the payload is kept for
    // now.
    EXPECT_FALSE(payload_watch.expired()) << "a live entry behind it stops the tick";
    watched2.reset();
    scene->advance(&body, false, 0.1);
    EXPECT_TRUE(holder->done());
    EXPECT_TRUE(payload_watch.expired());
    // With both watched objects gone, a single tick clears both entries, frees the payload and
    // ends the implement as well.
    EXPECT_FALSE(implement->alive());
}

TEST_F(TakeAlongTest, CoreTeardownRunsOnSuicideHooksAndReleasesEverything) {
    std::vector<std::string> log;
    std::weak_ptr<named_t> watch;
    {
        auto scene = pre_shared::make<core::core_t>();
        auto node = std::make_shared<named_t>("n", log);
        ptr_container::push_weak(scene->advancers(), node);
        suicider::attach(scene->suicide_list(), node);
        // node is declared after scene and so is released first when the block ends. The scene's
        // suicide list then holds the last strong reference, and it is the core's teardown that
        // ends the node.
        watch = node;
    }
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(log, std::vector<std::string>{"n:teardown"});
}

}  // namespace
}  // namespace vessik::testing
