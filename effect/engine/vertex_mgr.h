// The billboard managers: one effect per layer 0 to 15 that advances the
// layer's billboards every frame and draws them in batches of up to 256 quads
// from one static vertex area, a draw per run of equal texture, depth test
// and vertex format.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"

class CVertexMgr : public CEffect {
public:
    static constexpr int kLayerCount = 16;
    static constexpr std::uint32_t kBatchVertices = 1024;  // 256 quads

    // Hands `billboard` to the manager of its layer, making the manager (an
    // effect of every group, registered at once) when the layer has none.
    // Returns the billboard; null for null or for a layer outside 0 to 15
    // (the caller still owns such a billboard). A registered billboard keeps
    // its slot.
    static CBillboard* Register(CBillboard* billboard);

    // Deletes every billboard it holds that is not kept.
    ~CVertexMgr() override;

    // Advances the billboards; false once none is left.
    bool Update(double dt) override;
    // Draws the billboards of the current draw groups in batches.
    bool Draw() override;

    // The billboards by slot; null entries are free.
    const std::vector<CBillboard*>& billboards() const { return billboards_; }

private:
    explicit CVertexMgr(std::int32_t layer);

    // Takes a finished billboard out: kept ones are marked as run, others
    // deleted.
    void Remove(CBillboard* billboard);
    bool HasLive() const;
    void Flush();

    std::vector<std::int32_t> freeSlots_;
    std::vector<CBillboard*> billboards_;
    std::int32_t layer_;
    // The batch being written.
    std::uint32_t batchFvf_ = 0;
    std::uint32_t batchStride_ = 0;
    std::uint8_t batchZEnable_ = 0;
    D3DTexture* batchTexture_ = nullptr;
};

// CVertexMgr::Register, then loads the effect texture `name` into the
// billboard (untextured when it does not load). Null when refused.
CBillboard* RegisterBillboardTexture(const char* name, CBillboard* billboard);

// The manager of each layer, null when the layer has none.
extern std::array<CVertexMgr*, CVertexMgr::kLayerCount> g_vertexMgrs;
// Vertices written into the batch so far.
extern std::uint32_t g_batchCount;
