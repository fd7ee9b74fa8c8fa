/*
 * Checks that a pass over a list of planes stays right while the planes' own updates change that
 * list. The pass marks planes at its start, then updates those that are still listed and still
 * marked. TestPlane counts its updates and runs an optional action inside Update, through which a
 * test edits the very vector being walked.
 */
#include "graphics/device/plane_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

struct TestPlane {
    std::uint32_t flags = 0;
    bool updatable = true;
    int updates = 0;
    std::function<void()> action;
    bool has_update() const { return updatable; }
    void Update(double) {
        ++updates;
        if (action) action();
    }
};

TEST(PlaneUpdateTest, EveryMarkedPlaneUpdatesOnceWhileUpdatesAddAndRemovePlanes) {
    std::vector<std::unique_ptr<TestPlane>> storage;
    for (int i = 0; i < 5; ++i) storage.push_back(std::make_unique<TestPlane>());
    std::vector<TestPlane*> planes;
    for (auto& plane : storage) planes.push_back(plane.get());
    storage[1]->updatable = false;
    TestPlane added;
    // The third plane removes the first one (already updated) and adds one.
    storage[2]->action = [&] {
        planes.erase(planes.begin());
        planes.push_back(&added);
    };
    // The fourth removes the fifth before it was updated.
    storage[3]->action = [&] {
        planes.erase(std::find(planes.begin(), planes.end(), storage[4].get()));
    };
    graphics::UpdateMarkedPlanes(planes, 0.1);
    EXPECT_EQ(storage[0]->updates, 1);
    EXPECT_EQ(storage[1]->updates, 0);
    EXPECT_EQ(storage[2]->updates, 1);
    EXPECT_EQ(storage[3]->updates, 1);
    EXPECT_EQ(storage[4]->updates, 0);
    // Added during the pass, this plane was not marked at the start, so it gets no update in this
    // pass.
    EXPECT_EQ(added.updates, 0);
    for (TestPlane* plane : planes) EXPECT_EQ(plane->flags & graphics::kPlaneUpdatePending, 0u);
    // Taken out before its turn, the fifth plane still carries the mark: removal from the list
    // does not clear it.
    EXPECT_EQ(storage[4]->flags & graphics::kPlaneUpdatePending, graphics::kPlaneUpdatePending);
}

TEST(PlaneUpdateTest, RemovingAnEarlierPlaneDoesNotSkipTheNextOne) {
    TestPlane a, b, c;
    std::vector<TestPlane*> planes{&a, &b, &c};
    // c then sits at index 1, so a pass that simply stepped on from index 1 to 2 would miss it.
    b.action = [&] { planes.erase(planes.begin()); };  // b moves to index 0
    graphics::UpdateMarkedPlanes(planes, 0.1);
    EXPECT_EQ(a.updates, 1);
    EXPECT_EQ(b.updates, 1);
    EXPECT_EQ(c.updates, 1);
}

}  // namespace
