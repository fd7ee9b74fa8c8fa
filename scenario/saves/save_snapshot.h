// The save snapshot: a small picture of the content rectangle and the scene
// text, taken at a calm moment (no short animation running, no top-level menu
// open) and used for the thumbnails of saved slots. Thumbnails of slots saved
// while the scene was not calm wait in a queue for the next snapshot.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class D3DTexture;

// The snapshot and its queue.
struct save_snapshot_t {
    std::string scene_text;           // the scene text when it was taken
    D3DTexture* thumbnail = nullptr;  // one reference, or null
    D3DTexture* work = nullptr;       // the reused render target, one reference
    bool work_mosaic = false;         // the mosaic mode the work texture was made for
    bool option = false;              // the flag passed to the thumbnail writer
    bool taken = false;
    bool write_queued = false;        // the queue may be written with the next snapshot
    std::vector<std::int32_t> queue;  // slots whose thumbnails wait, oldest first
    // Its upper 16 bits count the requests that hold the snapshot back this
    // frame; read and cleared once per frame.
    std::uint32_t request_word = 0;
    bool requested = false;  // this frame's findings
    bool animating = false;
};
save_snapshot_t& save_snapshot();

// This frame's findings: a snapshot becomes pending when nothing held it back
// since the last frame, nothing animates (the top-level menu host, while
// present but hidden or stopped, counts as animating), no top-level menu is
// open and the scripts' block is clear, and a save point allowed it or save
// points are on. A held frame also keeps the queued thumbnails waiting. Once
// per scenario frame, after the layers advanced.
void UpdateSnapshotState();
// Holds the next snapshot back: this frame's picture is no calm moment (the
// curtain darkens it). The count saturates at 0xFFFF.
void HoldSnapshot();
// Whether a layer or sprite the calm test watches runs a command of more
// than 0 and at most 3 seconds.
bool SceneAnimating();

// Takes the snapshot (scene text and thumbnail) and, when the queue may be
// written and the picture was captured, writes each queued slot's thumbnail
// from it, the last first; a failed capture leaves the queue waiting.
void SnapshotForSave();

// Captures the content rectangle into the work texture (256 × 144, or 32 × 18
// with the system flag ThumbnailMosaic); false, the previous snapshot
// dropped, without a device or when the texture or the copy fails.
bool CaptureSaveThumbnail();

// Writes the slot's thumbnail from the current snapshot now; true when the
// writer reports success.
bool WriteSnapshotThumbnail(int slot);

// Drops the snapshot's texts, queue and option (the scenario reset); the
// pictures are kept for the next snapshot.
void ResetSaveSnapshot();
// Drops everything, the textures too (tests and shut-down).
void release_save_snapshot();
