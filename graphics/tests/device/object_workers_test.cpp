// The skinning pool: its size, queued jobs and the references they hold.
#include "graphics/device/object_workers.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/device/d3d_object.h"
#include "graphics/tests/graphics_fixture.h"
#include "tools/x_file_models.h"

namespace {

// With four cores or more the pool has one worker fewer than cores, so 4 give 3 and 9 give 8.
// Eight is the ceiling, which 16 cores also get, and two the floor, even for a core count of 0.
TEST(ObjectWorkersTest, PoolSizeFollowsTheCores) {
    const struct {
        std::uint32_t cores, workers;
    } cases[] = {{0, 2}, {1, 2}, {2, 2}, {4, 3}, {9, 8}, {16, 8}};
    for (const auto& c : cases) EXPECT_EQ(SkinningWorkerCount(c.cores), c.workers) << c.cores;
}

class ObjectWorkersPoolTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        const std::string text = tools::WalkerModelX();
        AddFile("mesh\\enemy\\walker.x", std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    void TearDown() override {
        // The depth goes back to 0 before the base teardown, or the next test would start as if
        // inside an update. The worker count is read after that teardown, when the pool must be
        // gone.
        skinning_update_depth() = 0;
        GraphicsTest::TearDown();
        EXPECT_EQ(skinning_worker_count(), 0u);
    }
    static D3DObject* Walker() {
        D3DObject* object = nullptr;
        EXPECT_EQ(CreateD3DObject("mesh\\enemy\\walker.x", 0, &object), gpu::kOk);
        return object;
    }
    static D3DMesh* Container(D3DObject* object) {
        // The cast is unchecked: it relies on the walker model having its mesh directly in the
        // root frame.
        return static_cast<D3DMesh*>(object->frame_root->mesh_container);
    }
};

TEST_F(ObjectWorkersPoolTest, OutsideTheUpdateJobsRunAtOnceAndFlushNeedsNoPool) {
    FlushObjectWorkers();  // no pool yet: returns
    D3DObject* walker = Walker();
    D3DMesh* mesh = Container(walker);
    // The count of vertex write locks shows whether skinning ran: one job run at once raises it by
    // exactly one.
    const std::uint32_t writes = mesh->mesh()->vertex_write_locks();
    EXPECT_EQ(QueueSkinningJob(walker, mesh), gpu::kOk);
    EXPECT_EQ(mesh->mesh()->vertex_write_locks(), writes + 1);
    EXPECT_EQ(skinning_worker_count(), 0u);
    EXPECT_EQ(QueueSkinningJob(walker, nullptr), 0);
    walker->Release();
}

TEST_F(ObjectWorkersPoolTest, QueuedJobsKeepTheirObjectUntilTheyRan) {
    // A depth above 0 counts as being inside an update, so the calls below queue their jobs and
    // start the pool.
    skinning_update_depth() = 1;
    D3DObject* walker = Walker();
    D3DMesh* mesh = Container(walker);
    EXPECT_EQ(QueueSkinningJob(walker, mesh), 0);
    EXPECT_EQ(QueueSkinningJob(walker, mesh), 0);
    EXPECT_GE(skinning_worker_count(), 2u);
    // Our reference goes; the job's keeps the object until it has run.
    walker->Release();
    FlushObjectWorkers();
    EXPECT_FALSE(object_jobs_pending());
    EXPECT_EQ(live_object_count(), 0u);
}

TEST_F(ObjectWorkersPoolTest, ManyObjectsSkinAcrossTheWorkersWhileTheMainThreadFlushes) {
    D3DObject* walker = Walker();
    walker->SetAnimation(0, 0);
    std::vector<D3DObject*> copies;
    for (int i = 0; i < 12; ++i) copies.push_back(D3DObject::Duplicate(walker));
    skinning_update_depth() = 1;
    for (int frame = 0; frame < 20; ++frame) {
        for (D3DObject* copy : copies) {
            copy->Update(1.0 / 60);
            QueueSkinningJob(copy, Container(copy));
        }
        // Frames 4, 9, 14 and 19 each drop one copy, so 8 of the 12 are left for the release
        // below.
        if (frame % 5 == 4) {
            copies.back()->Release();  // dropped while its job may be queued
            copies.pop_back();
        }
        // Flushing in each frame finishes the jobs before the next Update changes the same copies.
        FlushObjectWorkers();
    }
    skinning_update_depth() = 0;
    for (D3DObject* copy : copies) copy->Release();
    walker->Release();
    EXPECT_EQ(live_object_count(), 0u);
}

}  // namespace
