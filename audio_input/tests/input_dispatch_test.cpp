// Dispatch to input receivers: the primary first and once, then the others in
// the order they were added; receivers that end meanwhile are skipped.
#include "audio_input/input_dispatch.h"

#include "core/node.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using vessik::inputter::container_t;
using vessik::inputter::node_t;
using vessik::inputter::state_t;

// Each test builds a Dispatcher, which holds the arguments of one dispatch plus a string of calls,
// and links receivers to its list. A recording_t appends its letter to that string when it is
// called, so the whole call order is compared as text. It then runs an optional action, which lets
// a test end a receiver or dispatch again from inside a running dispatch.
struct Dispatcher {
    container_t list;
    std::weak_ptr<node_t> primary;
    const node_t* current = nullptr;
    std::string calls;

    void run(const state_t& state) { vessik::inputter::dispatch(list, primary, state, current); }
};

class recording_t final : public node_t {
public:
    recording_t(Dispatcher& d, char name, std::function<void()> action = {})
        : d_(d), name_(name), action_(std::move(action)) {}
    void input(const state_t&) override {
        // The dispatch has to set current before it calls a receiver; the first test also checks
        // that it is null again afterwards.
        EXPECT_EQ(d_.current, this);
        d_.calls += name_;
        if (action_) action_();
    }

private:
    Dispatcher& d_;
    char name_;
    std::function<void()> action_;
};

TEST(InputDispatch, PrimaryFirstAndOnceThenTheOthersInOrder) {
    Dispatcher d;
    auto a = std::make_shared<recording_t>(d, 'a');
    auto p = std::make_shared<recording_t>(d, 'p');
    auto b = std::make_shared<recording_t>(d, 'b');
    d.list.add(a);
    d.list.add(p);
    d.list.add(b);
    d.primary = p;
    d.run(state_t{});
    EXPECT_EQ(d.calls, "pab");
    EXPECT_EQ(d.current, nullptr);
}

TEST(InputDispatch, AReceiverEndingDuringTheDispatchIsSkippedAndUnlinked) {
    Dispatcher d;
    std::shared_ptr<node_t> b;
    // Captures b by reference because b is filled only on the next line. The reset drops the only
    // strong reference, since the list does not keep receivers alive.
    auto a = std::make_shared<recording_t>(d, 'a', [&] { b.reset(); });
    b = std::make_shared<recording_t>(d, 'b');
    auto c = std::make_shared<recording_t>(d, 'c');
    d.list.add(a);
    d.list.add(b);
    d.list.add(c);
    d.run(state_t{});
    EXPECT_EQ(d.calls, "ac");
    EXPECT_EQ(d.list.size(), 2u);
}

TEST(InputDispatch, ANestedDispatchLeavesExpiredEntriesToTheOutermost) {
    Dispatcher d;
    std::shared_ptr<node_t> b = std::make_shared<recording_t>(d, 'b');
    std::size_t size_in_nested = 0;
    bool nested = false;
    auto a = std::make_shared<recording_t>(d, 'a', [&] {
        // The nested dispatch calls a again; without this guard it would recurse without end.
        if (nested) return;
        nested = true;
        b.reset();
        d.run(state_t{});
        size_in_nested = d.list.size();
    });
    d.list.add(a);
    d.list.add(b);
    d.run(state_t{});
    EXPECT_EQ(d.calls, "aa");
    // Still a and the expired b: the inner dispatch skipped b but left its entry, which the outer
    // one then removes.
    EXPECT_EQ(size_in_nested, 2u);
    EXPECT_EQ(d.list.size(), 1u);
}

TEST(InputDispatch, AnExpiredPrimaryIsNotCalled) {
    Dispatcher d;
    auto a = std::make_shared<recording_t>(d, 'a');
    d.list.add(a);
    {
        // p ends with this block, so the primary has expired before the dispatch runs.
        auto p = std::make_shared<recording_t>(d, 'p');
        d.primary = p;
    }
    d.run(state_t{});
    EXPECT_EQ(d.calls, "a");
}

}  // namespace
