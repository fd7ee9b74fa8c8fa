// Stage batches: the pieces of a laid stage that can never change how they
// draw, merged at load into world-space meshes, one per square chunk of the
// floor, so that a chunk is culled as one and draws one call per material
// instead of one per piece and subset. A batch draws through the same
// material callbacks as its pieces, with an identity world, in the group and
// level they draw in. A piece that later moves, hides, gets a draw hook or
// changes its mesh, textures or subsets leaves the batch and draws itself
// again; a removed piece leaves it as it goes. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "graphics/device/d3d_mesh.h"
#include "platform/gpu/math.h"
#include "platform/gpu/unknown.h"

class CModel;

// Whether the model may join a batch: a rigid, unmirrored, drawn model
// without draw hook, whose every subset with faces draws plainly in an
// opaque group (1 or 4) with no state that changes over time (fades, normal
// rewrites, animated or scrolling textures, billboards, water, stencil and
// second-picture work) and whose meshes are unskinned, unfaded and in one
// stream with three-float positions and directions.
bool CanJoinStageBatch(const CModel& model);

class StageBatch {
public:
    // Merges the members that can join (see CanJoinStageBatch); needs the
    // device application.
    explicit StageBatch(std::vector<CModel*> members);
    ~StageBatch();
    StageBatch(const StageBatch&) = delete;
    StageBatch& operator=(const StageBatch&) = delete;

    // Draws the group's subsets of the level (INT_MAX: each level in turn)
    // that the pass mask takes, after dropping the members that can no longer
    // take part. Nothing when the chunk lies out of view. Where the members'
    // own tests would draw only some of them (some beyond the fog's end, or
    // in the shadow map, whose casters are those the view lets through), the
    // members draw themselves.
    gpu::Hresult Draw(CModel* carrier, std::int32_t group, std::int32_t level, std::uint32_t mask,
                      void* user);
    // Whether a member leaves out its own draw of this group call: true when
    // the batch answered the same call just before (the carrier comes first
    // in the model list) by drawing or culling the whole chunk.
    bool CoversCall(std::int32_t group, std::int32_t level, std::uint32_t mask) const;
    // A member going away: it is never drawn from the batch again.
    void Forget(CModel* member);

    std::size_t member_count() const;
    // Drawn subsets over all merged meshes.
    std::size_t subset_count() const;

private:
    struct Member;
    struct Snapshot;
    struct Merged;
    // How much of the chunk the view shows: none, every member, or some.
    enum class Sight { kNone, kAll, kSome };

    void Rebuild();
    // Drops the members that moved, hid or took a hook; false when one was
    // dropped or a merged source changed since the last merge.
    bool StillValid();
    Sight Look(std::uint32_t pass) const;

    std::vector<Member> members_;
    std::vector<Snapshot> snapshots_;
    std::vector<Merged> merged_;
    ObjectFrame identity_frame_;
    gpu::Vector3 centre_;
    float radius_ = -1;  // negative: nothing merged
    bool dirty_ = false;
    // The group call the batch last answered, and whether its members leave
    // their own draws out of it.
    struct Call {
        std::int32_t group = -1, level = -1;
        std::uint32_t mask = 0, pass = 0;
        bool covered = false;
    } call_;
};

// Chunks the pieces by the square of `chunk_edge` world units their bounds'
// centre lies in, and gives one carrier model per chunk that has members:
// a model without object, placed in the model list just before the chunk's
// first member, that draws the chunk's batch. None without a device.
std::vector<gpu::Ref<CModel>> BuildStageBatches(std::span<CModel* const> pieces, float chunk_edge);
