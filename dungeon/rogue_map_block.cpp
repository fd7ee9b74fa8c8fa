// Writing and reading the saved layout block.
#include "dungeon/rogue_map_block.h"

#include "platform/win/byte_order.h"

namespace vessik::ROGUE {

namespace {

// Fifteen values of four bytes: kind, room and mark, four links, and four tips of two. These sizes
// have to follow Save, because the reader proves with them that the bytes suffice.
constexpr std::size_t kBlockBytes = 15 * 4;
constexpr std::size_t kRectBytes = 16;
// Block, kind, room and marks take 16 bytes, the floor 1 and the zeros at the end 8.
constexpr std::size_t kCellBytes = 25;

void put(std::vector<std::uint8_t>& out, std::int32_t value) {
    std::uint8_t bytes[4];
    // The cast keeps the bits of a negative value, so -1 is written as four bytes of 0xFF and
    // reads back as -1.
    win::WriteLe32(bytes, static_cast<std::uint32_t>(value));
    out.insert(out.end(), bytes, bytes + 4);
}

void put_rects(std::vector<std::uint8_t>& out, const std::vector<CRogueMap::Rect>& rects) {
    put(out, static_cast<std::int32_t>(rects.size()));
    for (const CRogueMap::Rect& r : rects) {
        put(out, r.x);
        put(out, r.y);
        put(out, r.w);
        put(out, r.h);
    }
}

class reader_t {
public:
    explicit reader_t(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool i32(std::int32_t& value) {
        // The position never passes the end, so the subtraction cannot wrap. A failed read moves
        // nothing and leaves the value alone.
        if (bytes_.size() - at_ < 4) return false;
        value = win::ReadLeI32(bytes_.data() + at_);
        at_ += 4;
        return true;
    }
    // A count of records of `size` bytes that the rest of the bytes hold.
    bool count(std::size_t size, std::int32_t& value) {
        // By now the position is past the count itself. Dividing what is left avoids a product
        // that could overflow, and it limits the resize that follows: with 100 bytes left and
        // records of 25, a count of 4 passes and 5 does not.
        return i32(value) && value >= 0 && std::size_t(value) <= (bytes_.size() - at_) / size;
    }
    bool byte(std::uint8_t& value) {
        if (at_ >= bytes_.size()) return false;
        value = bytes_[at_++];
        return true;
    }
    bool skip(std::size_t n) {
        if (bytes_.size() - at_ < n) return false;
        at_ += n;
        return true;
    }
    bool rects(std::vector<CRogueMap::Rect>& out) {
        std::int32_t n = 0;
        if (!count(kRectBytes, n)) return false;
        out.resize(std::size_t(n));
        // The results can be ignored, as count() has shown that all the bytes are there.
        for (CRogueMap::Rect& r : out) i32(r.x), i32(r.y), i32(r.w), i32(r.h);
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

}  // namespace

// Appends to what is already in the list. ReadLayoutBlock reads the fields in this same order, so
// the two have to change together. A fixed room of 21 x 15 has 1 block, 1 room and 500 cells and
// takes 12628 bytes.
void CRogueMap::Save(std::vector<std::uint8_t>& out) const {
    put(out, 1);  // version
    put(out, columns);
    put(out, rows);
    put(out, static_cast<std::int32_t>(blocks.size()));
    for (const Block& b : blocks) {
        put(out, b.kind);
        put(out, b.room);
        put(out, b.mark);
        for (std::int32_t link : b.links) put(out, link);
        for (const Tip& tip : b.tips) {
            put(out, tip.x);
            put(out, tip.y);
        }
    }
    put_rects(out, rooms);
    put(out, width);
    put(out, height);
    put(out, static_cast<std::int32_t>(cells.size()));
    for (const stratum::cell_t& c : cells) {
        put(out, c.block);
        put(out, c.kind);
        put(out, c.room);
        out.push_back(c.floor);
        put(out, static_cast<std::int32_t>(c.marks));
        // Eight zero bytes close each cell; the reader skips them.
        out.insert(out.end(), 8, 0);
    }
    put_rects(out, room_rects);
}

bool ReadLayoutBlock(std::span<const std::uint8_t> bytes, layout_block_t& out, std::string& why) {
    reader_t in(bytes);
    std::int32_t version = 0, count = 0;
    if (!in.i32(version) || !in.i32(out.columns) || !in.i32(out.rows)) {
        why = "short block";
        return false;
    }
    // The product is taken in 64 bits, since 65536 x 65536 would not fit in 32. The sign is tested
    // as well, because -2 x -3 also gives a count of 6.
    if (!in.count(kBlockBytes, count) ||
        std::int64_t{out.columns} * std::int64_t{out.rows} != std::int64_t{count} ||
        out.columns < 0) {
        why = "bad block count";
        return false;
    }
    out.blocks.resize(std::size_t(count));
    for (CRogueMap::Block& b : out.blocks) {
        in.i32(b.kind), in.i32(b.room), in.i32(b.mark);
        for (std::int32_t& link : b.links) in.i32(link);
        for (CRogueMap::Tip& tip : b.tips) in.i32(tip.x), in.i32(tip.y);
    }
    if (!in.rects(out.rooms)) {
        why = "bad room count";
        return false;
    }
    if (!in.i32(out.width) || !in.i32(out.height) || !in.count(kCellBytes, count)) {
        why = "bad cell count";
        return false;
    }
    if (out.width < 0 || out.height < 0 ||
        std::int64_t{out.width} * std::int64_t{out.height} != std::int64_t{count}) {
        why = "cell count is not width x height";
        return false;
    }
    out.cells.resize(std::size_t(count));
    for (stratum::cell_t& c : out.cells) {
        std::int32_t marks = 0;
        // The comma operator runs the reads from left to right, which the byte order depends on.
        in.i32(c.block), in.i32(c.kind), in.i32(c.room), in.byte(c.floor), in.i32(marks);
        c.marks = static_cast<std::uint32_t>(marks);
        in.skip(8);
    }
    if (!in.rects(out.room_rects) || out.room_rects.size() != out.rooms.size()) {
        why = "bad rectangle count";
        return false;
    }
    return true;
}

}  // namespace vessik::ROGUE
