// Dispatch to a core's input receivers: the primary first and once, then the
// others in the order they were added; receivers that end meanwhile are
// skipped, and only the outermost dispatch unlinks them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/node.h"

namespace {

using vessik::inputter::container_t;
using vessik::inputter::node_t;
using vessik::inputter::state_t;

struct dispatcher_t {
    container_t list;
    std::string calls;

    void run() {
        state_t state;
        list.dispatch(state);
        EXPECT_TRUE(state.current.expired());
    }
};

class recording_t final : public node_t, public std::enable_shared_from_this<recording_t> {
public:
    recording_t(dispatcher_t& d, char name, std::function<void()> action = {})
        : d_(d), name_(name), action_(std::move(action)) {}
    void input(const state_t& state) override {
        EXPECT_EQ(state.current.lock().get(), static_cast<node_t*>(this));
        d_.calls += name_;
        if (action_) action_();
    }

private:
    dispatcher_t& d_;
    char name_;
    std::function<void()> action_;
};

TEST(InputDispatchTest, PrimaryFirstAndOnceThenTheOthersInOrder) {
    dispatcher_t d;
    auto a = d.list.add(std::make_shared<recording_t>(d, 'a'));
    auto p = d.list.add(std::make_shared<recording_t>(d, 'p'));
    auto b = d.list.add(std::make_shared<recording_t>(d, 'b'));
    d.list.set_primary(p);
    d.run();
    EXPECT_EQ(d.calls, "pab");

    // A primary that is not in the list is still called first.
    auto q = std::make_shared<recording_t>(d, 'q');
    d.list.set_primary(q);
    d.calls.clear();
    d.run();
    EXPECT_EQ(d.calls, "qapb");

    d.list.set_primary({});
    d.calls.clear();
    d.run();
    EXPECT_EQ(d.calls, "apb");
}

TEST(InputDispatchTest, AnExpiredPrimaryIsNotCalled) {
    dispatcher_t d;
    auto a = d.list.add(std::make_shared<recording_t>(d, 'a'));
    d.list.set_primary(std::make_shared<recording_t>(d, 'p'));
    d.run();
    EXPECT_EQ(d.calls, "a");
}

TEST(InputDispatchTest, APrimaryReleasedByItsOwnerDuringTheDispatchIsNotCalledAgain) {
    dispatcher_t d;
    std::shared_ptr<node_t> p;
    p = d.list.add(std::make_shared<recording_t>(d, 'p', [&] { p.reset(); }));
    auto a = d.list.add(std::make_shared<recording_t>(d, 'a'));
    d.list.set_primary(p);
    d.run();
    EXPECT_EQ(d.calls, "pa");
    // The dispatch held it to the end, so the next dispatch unlinks it.
    d.run();
    EXPECT_EQ(d.calls, "paa");
    EXPECT_EQ(d.list.size(), 1u);
}

TEST(InputDispatchTest, AReceiverEndingDuringTheDispatchIsSkippedAndUnlinked) {
    dispatcher_t d;
    std::shared_ptr<node_t> b;
    auto a = d.list.add(std::make_shared<recording_t>(d, 'a', [&] { b.reset(); }));
    b = d.list.add(std::make_shared<recording_t>(d, 'b'));
    auto c = d.list.add(std::make_shared<recording_t>(d, 'c'));
    d.run();
    EXPECT_EQ(d.calls, "ac");
    EXPECT_EQ(d.list.size(), 2u);
}

TEST(InputDispatchTest, ANestedDispatchLeavesExpiredEntriesToTheOutermost) {
    dispatcher_t d;
    std::shared_ptr<node_t> b = std::make_shared<recording_t>(d, 'b');
    std::size_t size_in_nested = 0;
    bool nested = false;
    std::shared_ptr<recording_t> p;
    auto a = d.list.add(std::make_shared<recording_t>(d, 'a', [&] {
        if (nested) return;
        nested = true;
        b.reset();
        d.run();
        size_in_nested = d.list.size();
    }));
    d.list.add(b);
    p = d.list.add(std::make_shared<recording_t>(d, 'p'));
    d.list.set_primary(p);
    d.run();
    // Outer: p, a (which nests p, a), then the outer walk goes on with p
    // skipped as the primary.
    EXPECT_EQ(d.calls, "papa");
    EXPECT_EQ(size_in_nested, 3u);
    EXPECT_EQ(d.list.size(), 2u);
}

TEST(InputDispatchTest, AReceiverThatConsumesTheInputLeavesNoneForTheOnesAfterIt) {
    container_t list;
    std::string seen;
    class consumer_t final : public node_t {
    public:
        consumer_t(std::string& seen, bool consume) : seen_(seen), consume_(consume) {}
        void input(const state_t& state) override {
            seen_ += state.available() ? 'y' : 'n';
            if (consume_) state.consume();
        }

    private:
        std::string& seen_;
        bool consume_;
    };
    auto a = list.add(std::make_shared<consumer_t>(seen, false));
    auto b = list.add(std::make_shared<consumer_t>(seen, true));
    auto c = list.add(std::make_shared<consumer_t>(seen, false));
    state_t state;
    state.accept_input = true;
    list.dispatch(state);
    EXPECT_EQ(seen, "yyn");
    EXPECT_TRUE(state.consumed);

    // Input not accepted this step is unavailable to everyone.
    seen.clear();
    state_t refused;
    list.dispatch(refused);
    EXPECT_EQ(seen, "nnn");
}

}  // namespace
