// Walkers on a collision mesh: the point queries, the flood searches over
// the adjacency, placing, and the move step that slides along the outline.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "field/collision_mesh.h"

namespace ombrel {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

using gpu::Vector3;

Vector3 Sub(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector3 Add(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vector3 Mul(const Vector3& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
float DistanceSquared(const Vector3& a, const Vector3& b) {
    const Vector3 d = Sub(a, b);
    return d.x * d.x + d.y * d.y + d.z * d.z;
}
float FlatDistance(const Vector3& a, const Vector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}
Vector3 FromArray(const float* v) {
    return {v[0], v[1], v[2]};
}
void ToArray(float* out, const Vector3& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
// Negative angles are lifted by whole turns first, because fmod keeps the sign of its argument. An
// angle of -1.57 becomes about 4.71, and 7.0 becomes about 0.72.
float WrapAngle(float a) {
    while (a < 0) a += kTwoPi;
    return std::fmod(a, kTwoPi);
}

// Where segments p0-p1 and q0-q1 cross in the horizontal plane: the
// parameters along each; false when they run parallel.
bool CrossFlat(const Vector3& p0, const Vector3& p1, const Vector3& q0, const Vector3& q1, float* s,
               float* t) {
    const float rx = p1.x - p0.x, rz = p1.z - p0.z;
    const float qx = q1.x - q0.x, qz = q1.z - q0.z;
    // The cross product of the two directions is zero when they are parallel or when either
    // segment has no horizontal length. In that case s and t are left unwritten, so callers test
    // the result before reading them.
    const float denominator = rx * qz - rz * qx;
    if (denominator == 0.0f) return false;
    const float wx = q0.x - p0.x, wz = q0.z - p0.z;
    *s = (wx * qz - wz * qx) / denominator;
    *t = (wx * rz - wz * rx) / denominator;
    // Neither parameter is clamped, so callers that want a crossing inside both segments check for
    // 0 to 1 themselves. For p from (0, 0) to (2, 0) and q from (1, -1) to (1, 1) in x and z, the
    // denominator is 4 and both parameters are 0.5.
    return true;
}

Vector3 Along(const Vector3& a, const Vector3& b, float t) {
    return Add(a, Mul(Sub(b, a), t));
}

// The parameter of p projected horizontally onto the line a-b.
float ProjectFlat(const Vector3& p, const Vector3& a, const Vector3& b) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float length = dx * dx + dz * dz;
    // The result can fall below 0 or above 1 when p lies beyond an end. A line without horizontal
    // length yields 0, which stands for point a and avoids a division by zero.
    return length > 0.0f ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / length : 0.0f;
}

// A working copy: position through flags kept, bits 1 and 2 cleared, the
// per-step fields zeroed.
SWalker WorkingCopy(const SWalker& walker) {
    SWalker copy;
    std::copy(walker.position, walker.position + 3, copy.position);
    std::copy(walker.reserved_a, walker.reserved_a + 3, copy.reserved_a);
    copy.radius = walker.radius;
    copy.height = walker.height;
    copy.face = walker.face;
    std::copy(walker.reserved_b, walker.reserved_b + 5, copy.reserved_b);
    copy.flags = walker.flags & ~6u;
    return copy;
}

// Carries over the same fields that WorkingCopy takes. The values Complete derives, such as end,
// direction and reach, stay behind in the copy.
void CopyBack(SWalker& walker, const SWalker& copy) {
    std::copy(copy.position, copy.position + 3, walker.position);
    std::copy(copy.reserved_a, copy.reserved_a + 3, walker.reserved_a);
    walker.radius = copy.radius;
    walker.height = copy.height;
    walker.face = copy.face;
    std::copy(copy.reserved_b, copy.reserved_b + 5, walker.reserved_b);
    walker.flags = copy.flags;
}

// Derives the per-step fields from position, radius, height and the given end. Position must be
// set before the call, and the call must be repeated when position or end changes, since the
// floods read end, direction and reach from here.
void Complete(SWalker& w, const Vector3& end) {
    w.radius_squared = w.radius * w.radius;
    w.half_height = w.height * 0.5f;
    ToArray(w.end, end);
    const Vector3 move = Sub(end, FromArray(w.position));
    ToArray(w.move, move);
    ToArray(w.direction, gpu::Vec3Normalize(move));
    w.length_squared = move.x * move.x + move.y * move.y + move.z * move.z;
    w.length = std::sqrt(w.length_squared);
    // Reach is the horizontal length of the move plus the radius plus a margin of 1. A move of (3,
    // 0, 4) with radius 2 gives 5 + 2 + 1 = 8.
    w.reach = std::hypot(move.x, move.z) + w.radius + 1.0f;
}

}  // namespace

// Tests which side of each edge the point lies on, looking straight down. The point is outside
// only when the signs are mixed, so both windings work and a point exactly on an edge or corner
// counts as inside.
bool CCollisionMesh::ContainsHorizontally(std::uint32_t face, const Vector3& p) const {
    const Vector3 a = Corner(face, 0), b = Corner(face, 1), c = Corner(face, 2);
    const auto side = [&p](const Vector3& u, const Vector3& v) {
        return (v.x - u.x) * (p.z - u.z) - (v.z - u.z) * (p.x - u.x);
    };
    const float d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

bool CCollisionMesh::VerticalHit(std::uint32_t face, const Vector3& p, Vector3* hit) const {
    // The second point only gives the line its vertical direction; the distance of 1 has no other
    // meaning. Whether the hit belongs to the triangle itself is a separate question, answered by
    // ContainsHorizontally.
    return gpu::PlaneIntersectLine(hit, planes_[face], p, Vector3{p.x, p.y + 1.0f, p.z});
}

// Scans the ground faces of all attribute groups without using the adjacency, so it needs no
// starting face and no cleared marks. Returns -1 and leaves hit unwritten when no ground face
// covers the point; hit may be null.
std::int32_t CCollisionMesh::GroundFaceUnder(const Vector3& point, Vector3* hit) const {
    std::int32_t best = -1;
    float best_distance = FLT_MAX;
    for (const auto& faces : ground_by_attribute_) {
        for (std::uint32_t f : faces) {
            Vector3 h;
            if (!ContainsHorizontally(f, point) || !VerticalHit(f, point, &h)) continue;
            const float d = DistanceSquared(h, point);
            // Ground above the point competes equally with ground below it, since only the
            // distance counts. Equal distances go to the lower face index, so the result does not
            // depend on the order in which the groups are walked.
            if (d < best_distance ||
                (d == best_distance && best >= 0 && f < static_cast<std::uint32_t>(best))) {
                best_distance = d;
                best = static_cast<std::int32_t>(f);
                if (hit != nullptr) *hit = h;
            }
        }
    }
    return best;
}

// Tries the outline edge from each point to its next one, shifted by the radius along its normal,
// and keeps the closest spot in three dimensions. The result is the face stored with the edge's
// first point, and out is written only when a candidate is found.
std::int32_t CCollisionMesh::NearestOutlinePoint(const Vector3& point, float radius,
                                                 Vector3* out) const {
    std::int32_t best = -1;
    float best_distance = FLT_MAX;
    for (std::size_t v = 0; v < outline_.size(); ++v) {
        const SOutlinePoint& p = outline_[v];
        if (!p.on_outline || p.next < 0) continue;
        const Vector3 shift = Mul(p.out_normal, radius);
        const Vector3 a = Add(positions_[v], shift);
        const Vector3 b = Add(positions_[static_cast<std::size_t>(p.next)], shift);
        const Vector3 ab = Sub(b, a);
        const float length = gpu::Vec3Dot(ab, ab);
        float t = length > 0.0f ? gpu::Vec3Dot(Sub(point, a), ab) / length : 0.0f;
        // Clamping keeps the candidate on the shifted edge instead of on its endless line. An edge
        // of zero length uses its first point.
        t = std::clamp(t, 0.0f, 1.0f);
        const Vector3 q = Along(a, b, t);
        const float d = DistanceSquared(q, point);
        if (d < best_distance) {
            best_distance = d;
            best = p.face;
            *out = q;
        }
    }
    return best;
}

// Finds a standing place for a radius: first the nearer of the ground hit and the shifted outline,
// then a push inward from the chosen face's open edges, then a push out of the circle around an
// outward corner. Returns -1, with out unwritten, when neither search finds anything.
std::int32_t CCollisionMesh::Resolve(const Vector3& point, float radius, Vector3* out) const {
    Vector3 ground_hit, outline_point;
    const std::int32_t ground = GroundFaceUnder(point, &ground_hit);
    const std::int32_t edge_face = NearestOutlinePoint(point, radius, &outline_point);
    std::int32_t face;
    Vector3 q;
    if (ground < 0 && edge_face < 0) return -1;
    // The checks for a negative face come first because each point is written only when its search
    // succeeds. On equal distance the outline point wins.
    if (ground < 0 || (edge_face >= 0 && DistanceSquared(outline_point, point) <=
                                             DistanceSquared(ground_hit, point))) {
        face = edge_face;
        q = outline_point;
    } else {
        face = ground;
        q = ground_hit;
    }
    const std::uint32_t f = static_cast<std::uint32_t>(face);
    // Crossings are found in the horizontal plane, so the two points may differ in height. The
    // tolerance grows with the slope: radius 2 gives 2 on flat ground and 4 where normal.y is 0.5.
    const float limit = radius / face_info_[f].normal.y;
    for (int e = 0; e < 3; ++e) {
        // An adjacency value of face_count() or more means that no face lies across this edge.
        // Edges with a neighbour do not hold the walker back.
        if (adjacency_[f * 3 + e] < face_count()) continue;
        const Vector3 n = Mul(face_info_[f].edge_normal[e], radius);
        const Vector3 a = Add(Corner(f, e), n), b = Add(Corner(f, (e + 1) % 3), n);
        // The probe runs from q one radius along the normal and meets the shifted edge when q is
        // too close to the real one. With a horizontal unit normal, radius 2 and q 0.5 inside the
        // edge, the crossing is at s = 0.75, which moves q by 1.5. The next edge starts from the
        // corrected q.
        const Vector3 q1 = Add(q, n);
        float s = 0, t = 0;
        if (!CrossFlat(q, q1, a, b, &s, &t) || s < 0 || s > 1 || t < 0 || t > 1) continue;
        const Vector3 on_segment = Along(q, q1, s);
        if (std::sqrt(DistanceSquared(on_segment, Along(a, b, t))) <= std::fabs(limit)) {
            q = on_segment;
        }
    }
    for (std::size_t v = 0; v < outline_.size(); ++v) {
        // Only corners with a negative value are pushed away from here. These are the ones
        // MoveStep rounds on a circle.
        if (!outline_[v].on_outline || !(outline_[v].corner < 0)) continue;
        const float d = FlatDistance(q, positions_[v]);
        if (d >= radius) continue;
        Vector3 away = Sub(q, positions_[v]);
        away.y = 0;
        // At distance 0 there is no direction away from the corner, so the outline normal stands
        // in. The push is horizontal and keeps q's height, and the loop ends after the first
        // corner that needs it.
        away = d > 0 ? gpu::Vec3Normalize(away) : outline_[v].out_normal;
        q = {positions_[v].x + away.x * radius, q.y, positions_[v].z + away.z * radius};
        break;
    }
    *out = q;
    return face;
}

// Visits the faces connected to start that lie near walker.end. Complete must have filled end and
// reach, and ClearMarks must run before each new flood, because a start face that is still marked
// ends the search without a visit.
template <typename Visit>
void CCollisionMesh::Flood(std::uint32_t start, const SWalker& walker, Visit visit) {
    const std::uint32_t faces = static_cast<std::uint32_t>(face_count());
    // The unsigned comparison also turns away a face of -1 that was cast by the caller.
    if (start >= faces) return;
    const Vector3 end = FromArray(walker.end);
    // An explicit stack in place of recursion, in the same order: a face,
    // then everything reached across its edge 0, then 1, then 2.
    std::vector<std::uint32_t> stack{start};
    while (!stack.empty()) {
        const std::uint32_t f = stack.back();
        stack.pop_back();
        // A face can be pushed by several neighbours before it is popped, so the mark is checked
        // again here to visit it once.
        if (face_marks_[f] != 0) continue;
        face_marks_[f] = 1;
        ++visited_count_;
        // A face out of range is neither visited nor used as a way to its neighbours. With reach_
        // 3 and walker.reach 8, a centre 12 away is skipped and one 11 away is still visited.
        if (FlatDistance(end, box_centres_[f]) > reach_[f] + walker.reach) continue;
        visit(f);
        // The edges are pushed in reverse because the stack hands back the last one first, so edge
        // 0 is explored before edges 1 and 2.
        for (int e = 2; e >= 0; --e) {
            const std::uint32_t n = adjacency_[f * 3 + e];
            if (n < faces && face_marks_[n] == 0) stack.push_back(n);
        }
    }
}

// Like GroundFaceUnder, but limited to faces the flood can reach, so a disconnected floor above or
// below is not picked. On equal distance the face reached first stays; hit may be null.
std::int32_t CCollisionMesh::FloodGroundBelow(std::uint32_t start, const SWalker& walker,
                                              Vector3* hit) {
    const Vector3 end = FromArray(walker.end);
    std::int32_t best = -1;
    float best_distance = FLT_MAX;
    Flood(start, walker, [&](std::uint32_t f) {
        Vector3 h;
        if (!IsGround(f) || !ContainsHorizontally(f, end) || !VerticalHit(f, end, &h)) return;
        const float d = DistanceSquared(h, end);
        if (d < best_distance) {
            best_distance = d;
            best = static_cast<std::int32_t>(f);
            if (hit != nullptr) *hit = h;
        }
    });
    return best;
}

// Leaves out the containment test and measures against each ground face's plane as if it had no
// borders. This gives a height even when end lies slightly outside the triangles. Unlike in
// FloodGroundBelow, hit must not be null.
std::int32_t CCollisionMesh::FloodNearestGroundPlane(std::uint32_t start, const SWalker& walker,
                                                     Vector3* hit) {
    const Vector3 end = FromArray(walker.end);
    std::int32_t best = -1;
    float best_distance = FLT_MAX;
    Flood(start, walker, [&](std::uint32_t f) {
        Vector3 h;
        if (!IsGround(f) || !VerticalHit(f, end, &h)) return;
        const float d = DistanceSquared(h, end);
        if (d < best_distance) {
            best_distance = d;
            best = static_cast<std::int32_t>(f);
            *hit = h;
        }
    });
    return best;
}

// Finds the first open edge, shifted inward by the radius, that the path from-to runs into. Both
// the face and the edge number are needed to identify it; edge is written only when a face is
// returned.
std::int32_t CCollisionMesh::FloodEdgeCrossed(std::uint32_t start, const SWalker& walker,
                                              const Vector3& from, const Vector3& to, int* edge) {
    const Vector3 direction = FromArray(walker.direction);
    std::int32_t best = -1;
    float best_distance = FLT_MAX;
    Flood(start, walker, [&](std::uint32_t f) {
        const float limit = std::fabs(walker.radius / face_info_[f].normal.y);
        for (int e = 0; e < 3; ++e) {
            if (adjacency_[f * 3 + e] < face_count()) continue;
            const Vector3& normal = face_info_[f].edge_normal[e];
            // Only edges the walker moves against can block. Moving parallel to an edge or away
            // from it passes, so a walker already touching the outline can leave it.
            if (!(gpu::Vec3Dot(normal, direction) < 0)) continue;
            const Vector3 n = Mul(normal, walker.radius);
            const Vector3 a = Add(Corner(f, e), n), b = Add(Corner(f, (e + 1) % 3), n);
            float s = 0, t = 0;
            if (!CrossFlat(from, to, a, b, &s, &t) || s < 0 || s > 1 || t < 0 || t > 1) {
                continue;
            }
            const Vector3 on_move = Along(from, to, s);
            // Paths can cross in plan while lying on different levels. The distance between the
            // two crossing points rejects those, with the slope allowance from limit.
            if (std::sqrt(DistanceSquared(on_move, Along(a, b, t))) > limit) continue;
            // Measured from the start of the path, so the edge met earliest wins.
            const float d = DistanceSquared(on_move, from);
            if (d < best_distance) {
                best_distance = d;
                best = static_cast<std::int32_t>(f);
                *edge = e;
            }
        }
    });
    return best;
}

// Finds the outline corner with a negative corner value that the path passes within the radius.
// The closest point of the path is clamped to its ends, so corners behind the start or beyond the
// end count only when that end is near enough.
std::int32_t CCollisionMesh::FloodCornerPassed(std::uint32_t start, const SWalker& walker,
                                               const Vector3& from, const Vector3& to,
                                               std::uint32_t* vertex) {
    std::int32_t best = -1;
    float best_distance = FLT_MAX;
    Flood(start, walker, [&](std::uint32_t f) {
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t v = indices_[f * 3 + static_cast<std::uint32_t>(c)];
            const SOutlinePoint& p = outline_[v];
            if (!p.on_outline || !(p.corner < 0)) continue;
            const float t = std::clamp(ProjectFlat(positions_[v], from, to), 0.0f, 1.0f);
            const Vector3 nearest = Along(from, to, t);
            if (FlatDistance(nearest, positions_[v]) > walker.radius) continue;
            // The radius test above is horizontal, but the choice between corners includes height,
            // which favours a corner on the walker's own level.
            const float d = DistanceSquared(nearest, positions_[v]);
            if (d < best_distance) {
                best_distance = d;
                best = p.face;
                *vertex = v;
            }
        }
    });
    return best;
}

// Puts the walker at the nearest place its radius fits and returns the face, or -1. The work is
// done on a copy, so a failure leaves the walker as it was.
std::int32_t CCollisionMesh::PlaceWalker(SWalker& walker, const float* position) {
    SWalker copy = WorkingCopy(walker);
    ToArray(copy.position, FromArray(position));
    Vector3 resolved;
    const std::int32_t face = Resolve(FromArray(position), walker.radius, &resolved);
    if (face < 0) return -1;
    // The move recorded here runs from the requested position to the resolved one, so the flood's
    // reach covers that whole distance.
    Complete(copy, resolved);
    ClearMarks();
    Vector3 hit;
    const std::int32_t below = FloodGroundBelow(static_cast<std::uint32_t>(face), copy, &hit);
    const std::int32_t chosen = below >= 0 ? below : face;
    // When no connected ground face covers the resolved point, the centroid of the resolved face
    // is used as a starting place instead.
    ToArray(copy.position, below >= 0 ? resolved : centroids_[static_cast<std::size_t>(face)]);
    copy.face = chosen;
    const float zero[3] = {0, 0, 0};
    // A step of zero length runs the edge, corner and ground handling of MoveStep on the new
    // position. It clears the marks itself.
    if (MoveStep(copy, zero) < 0) return -1;
    CopyBack(walker, copy);
    // The face chosen above is stored last and replaces the one the zero step wrote into the copy.
    walker.face = chosen;
    return chosen;
}

// Runs the move as one or more steps, each starting where the previous one left the walker. The
// face of the last step is returned, and an empty split returns the walker's current face.
std::int32_t CCollisionMesh::MoveWalker(SWalker& walker, const float* move) {
    const Vector3 v = FromArray(move);
    const float length = gpu::Vec3Length(v);
    const Vector3 direction = gpu::Vec3Normalize(v);
    std::int32_t face = walker.face;
    const std::vector<float> steps = SplitMove(length, walker.radius);
    // A single step passes the caller's vector on unchanged instead of rebuilding it from
    // direction and length.
    if (steps.size() == 1) return MoveStep(walker, move);
    for (float step : steps) {
        float part[3];
        ToArray(part, Mul(direction, step));
        face = MoveStep(walker, part);
    }
    return face;
}

std::int32_t CCollisionMesh::MoveStep(SWalker& walker, const float* move) {
    const std::uint32_t faces = static_cast<std::uint32_t>(face_count());
    SWalker copy = WorkingCopy(walker);
    // Without a valid face the floods have no place to start, so the ground is looked up by
    // position and the walker is moved to that face's centroid. If nothing is found the face stays
    // -1 and the step below runs without collision.
    if (copy.face < 0 || static_cast<std::uint32_t>(copy.face) >= faces) {
        copy.face = GroundFaceUnder(FromArray(copy.position));
        if (copy.face >= 0) ToArray(copy.position, centroids_[static_cast<std::size_t>(copy.face)]);
    }
    const Vector3 start = FromArray(copy.position);
    const Vector3 end = Add(start, FromArray(move));
    Complete(copy, end);
    copy.flags &= ~1u;
    const float radius = copy.radius;

    // The flag is read from the walker because bit 0 was just cleared in the copy. The step counts
    // as landing when the ground is less than 0.1 above start and end is at or below it: start 5,
    // ground 4.5, end 4 lands. Otherwise, or on a red face, the walker moves freely.
    if ((walker.flags & 1u) != 0) {
        Vector3 resolved = start;
        std::int32_t face = GroundFaceUnder(start);
        if (face < 0) face = Resolve(start, radius, &resolved);
        Vector3 hit;
        if (face >= 0 && VerticalHit(static_cast<std::uint32_t>(face), start, &hit)) {
            const bool grounded = hit.y < start.y + 0.1f && end.y <= hit.y;
            if (!grounded || IsRedFace(face)) {
                // Only position and face are written here, so bit 0 stays set and the next step
                // takes this branch again. The full path clears it through CopyBack.
                ToArray(walker.position, end);
                walker.face = face;
                return face;
            }
        }
    }

    Vector3 target = end;
    if (copy.face >= 0) {
        const std::uint32_t current = static_cast<std::uint32_t>(copy.face);
        const Vector3 dir = gpu::Vec3Normalize(Sub(end, start));
        Vector3 hdir = dir;
        hdir.y = 0;
        hdir = gpu::Vec3Normalize(hdir);
        ClearMarks();
        int edge = -1;
        // The tested path begins one radius behind start. A walker standing on the shifted edge,
        // or slightly past it through rounding, would otherwise miss the crossing and walk out.
        const std::int32_t crossed =
            FloodEdgeCrossed(current, copy, Sub(start, Mul(dir, radius)), end, &edge);
        if (crossed >= 0) {
            const std::uint32_t f = static_cast<std::uint32_t>(crossed);
            const Vector3 n = Mul(face_info_[f].edge_normal[edge], radius);
            const std::uint32_t va = indices_[f * 3 + static_cast<std::uint32_t>(edge)];
            const std::uint32_t vb = indices_[f * 3 + (static_cast<std::uint32_t>(edge) + 1) % 3];
            const Vector3 a = Add(positions_[va], n), b = Add(positions_[vb], n);
            // The slide keeps the part of the move that runs along the shifted edge. The parameter
            // is not clamped, so the target may lie past either end; the corner check below
            // handles the ends that close in.
            const float t = ProjectFlat(end, a, b);
            target = Along(a, b, t);
            // A corner that closes in: stop where the two moved edges meet.
            for (int which = 0; which < 2; ++which) {
                const std::uint32_t v = which == 0 ? va : vb;
                const SOutlinePoint& p = outline_[v];
                if (!p.on_outline || !(p.corner > 0.001f)) continue;
                // At the edge's first corner the adjoining edge comes from the previous point, at
                // its second corner it leads to the next one. The normal is chosen to match.
                const std::int32_t other = which == 0 ? p.previous : p.next;
                if (other < 0) continue;
                const Vector3 other_normal = Mul(which == 0 ? p.in_normal : p.out_normal, radius);
                const Vector3 c = Add(positions_[static_cast<std::size_t>(other)], other_normal);
                const Vector3 d = Add(positions_[v], other_normal);
                float s = 0, u = 0;
                if (!CrossFlat(a, b, c, d, &s, &u)) continue;
                // The slide is cut short only when it has gone past the meeting point. At the
                // second corner, with s = 0.9, a slide to t = 1.2 stops there and one to 0.7
                // continues.
                if (which == 0 ? !(s > t) : !(s < t)) continue;
                const Vector3 on_edge = Along(a, b, s);
                const Vector3 on_other = Along(c, d, u);
                Vector3 mid = Mul(Add(on_edge, on_other), 0.5f);
                // The shifted edges meet in plan but may differ in height, so the height of the
                // edge being slid along is kept.
                mid.y = on_edge.y;
                // The stop is shifted 0.17 along in_reversed when the heading does not go against
                // it, or else along out_direction when the heading does not point that way. A
                // heading against the first and along the second gets no shift.
                if (gpu::Vec3Dot(hdir, p.in_reversed) >= 0) {
                    mid = Add(mid, Mul(p.in_reversed, 0.17f));
                } else if (!(gpu::Vec3Dot(hdir, p.out_direction) > 0)) {
                    mid = Add(mid, Mul(p.out_direction, 0.17f));
                }
                target = mid;
                break;
            }
        } else {
            // The edge flood has marked the faces it visited, so without clearing, this second
            // flood would end at its first face.
            ClearMarks();
            std::uint32_t vertex = 0;
            if (FloodCornerPassed(current, copy, start, end, &vertex) >= 0) {
                const SOutlinePoint& p = outline_[vertex];
                const Vector3 corner = positions_[vertex];
                float theta = WrapAngle(std::atan2(end.z - corner.z, end.x - corner.x));
                const float in = p.angle_in;
                float out = p.angle_out;
                // An arc that passes angle 0 is unrolled so that plain comparisons work. With in
                // 5.5 and out 1.0, out becomes about 7.28 and a theta of 0.5 becomes about 6.78,
                // which lies inside.
                if (in > out) {
                    if (theta < out) theta += kTwoPi;
                    out += kTwoPi;
                }
                const auto circle = [&](float angle) {
                    return Vector3{corner.x + radius * std::cos(angle), corner.y,
                                   corner.z + radius * std::sin(angle)};
                };
                if (theta >= in && theta <= out) {
                    // Within the arc, end is moved along its ray from the corner to exactly the
                    // radius, so the walker rounds the corner.
                    target = circle(theta);
                } else {
                    // The shorter way round between two angles, from 0 to pi: 6.0 and 0.5 are
                    // about 0.78 apart, not 5.5.
                    const auto gap = [](float x, float y) {
                        const float d = std::fmod(std::fabs(x - y), kTwoPi);
                        return d > kPi ? kTwoPi - d : d;
                    };
                    // Places theta beyond the nearer end of the arc. With in 1, out 2 and theta 3
                    // the gaps are 2 and 1, so the value is 3, the clamped angle is 2 and the
                    // fraction is 2, meaning past the out end.
                    const float unclamped = gap(theta, in) <= gap(theta, out)
                                                ? in - gap(theta, in)
                                                : out + gap(theta, out);
                    const Vector3 on_circle = circle(std::clamp(unclamped, in, out));
                    const float fraction = out > in ? (unclamped - in) / (out - in) : 0.0f;
                    // The horizontal distance not yet covered when the arc ends, to be spent along
                    // the adjoining edge. If the heading does not point along that edge, the
                    // walker stops at the arc's end.
                    const float rest = FlatDistance(on_circle, end);
                    target = on_circle;
                    // Past the arc: go on along the adjoining edge, kept
                    // the radius inside it.
                    const bool before = fraction < 0 && gpu::Vec3Dot(hdir, p.in_reversed) >= 0;
                    const bool after = fraction > 1 && gpu::Vec3Dot(hdir, p.out_direction) >= 0;
                    if (before || after) {
                        const Vector3 along = before ? p.in_reversed : p.out_direction;
                        const std::int32_t other = before ? p.previous : p.next;
                        const Vector3 n = Mul(before ? p.in_normal : p.out_normal, radius);
                        const Vector3 moved = Add(on_circle, Mul(along, rest));
                        if (other >= 0) {
                            const Vector3 a = Add(corner, n);
                            const Vector3 b = Add(positions_[static_cast<std::size_t>(other)], n);
                            target = Along(a, b, ProjectFlat(moved, a, b));
                        } else {
                            target = moved;
                        }
                    }
                }
            }
        }
    }

    // The target may differ from the original end, and the ground floods search around walker.end,
    // so the derived fields are computed again.
    Complete(copy, target);
    ClearMarks();
    Vector3 hit = target;
    std::int32_t face =
        copy.face >= 0 ? FloodNearestGroundPlane(static_cast<std::uint32_t>(copy.face), copy, &hit)
                       : -1;
    if (face >= 0) {
        ToArray(copy.position, hit);
        ClearMarks();
        Vector3 below;
        SWalker probe = copy;
        // Position is now the hit on the plane, directly above or below the target, so the
        // horizontal move is 0 and the reach shrinks to the radius plus 1.
        Complete(probe, target);
        const std::int32_t ground =
            FloodGroundBelow(static_cast<std::uint32_t>(face), probe, &below);
        // A ground face that really covers the target replaces the nearest plane. Without one, the
        // height from the extended plane stands.
        if (ground >= 0) {
            face = ground;
            ToArray(copy.position, below);
        }
    } else {
        // With no ground plane in reach the walker still moves to the target, and the face becomes
        // -1. The next step then looks for ground by position again.
        ToArray(copy.position, target);
    }
    copy.face = face;
    CopyBack(walker, copy);
    return face;
}

}  // namespace ombrel
