// Dispatch to input receivers: the primary first and once, then the others in
// the order they were added; receivers that end meanwhile are skipped.
#include "audio_input/input_dispatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>

namespace {

struct state_t {
    int step = 0;
};

class receiver_t {
public:
    virtual ~receiver_t() = default;
    virtual void input(const state_t& state) = 0;
};

// A node list with the walking rule of the game core's lists: only the
// outermost walk unlinks expired entries.
class receiver_list_t {
public:
    void add(const std::shared_ptr<receiver_t>& node) { entries_.push_back(node); }
    template <class Fn>
    void walk(Fn&& fn) {
        ++depth_;
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (auto node = it->lock()) fn(*node);
            if (depth_ == 1 && it->expired()) {
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
        --depth_;
    }
    std::size_t size() const { return entries_.size(); }

private:
    std::list<std::weak_ptr<receiver_t>> entries_;
    int depth_ = 0;
};

struct Dispatcher {
    receiver_list_t list;
    std::weak_ptr<receiver_t> primary;
    const receiver_t* current = nullptr;
    std::string calls;

    void run(const state_t& state) { vessik::inputter::dispatch(list, primary, state, current); }
};

class recording_t final : public receiver_t {
public:
    recording_t(Dispatcher& d, char name, std::function<void()> action = {})
        : d_(d), name_(name), action_(std::move(action)) {}
    void input(const state_t&) override {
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
    std::shared_ptr<receiver_t> b;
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
    std::shared_ptr<receiver_t> b = std::make_shared<recording_t>(d, 'b');
    std::size_t size_in_nested = 0;
    bool nested = false;
    auto a = std::make_shared<recording_t>(d, 'a', [&] {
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
    EXPECT_EQ(size_in_nested, 2u);
    EXPECT_EQ(d.list.size(), 1u);
}

TEST(InputDispatch, AnExpiredPrimaryIsNotCalled) {
    Dispatcher d;
    auto a = std::make_shared<recording_t>(d, 'a');
    d.list.add(a);
    {
        auto p = std::make_shared<recording_t>(d, 'p');
        d.primary = p;
    }
    d.run(state_t{});
    EXPECT_EQ(d.calls, "a");
}

}  // namespace
