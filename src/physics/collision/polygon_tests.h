// Geometry tests on planes and on planar convex polygons (Triangle and Quad records).
//
//   Vec4 hit;
//   if (Segment_IntersectTriangle(&tri, &shot, &hit)) ...     // both sides; a coplanar segment too
//   if (Triangle_ContainsPoint(&tri, footPoint)) ...           // the point must lie in the plane
//
// Each triangle and quad test has a twin that differs only in the corner count; both run through the
// Polygon_* forms below (normal, corners, corner count) so they cannot drift apart.
// Thread contract: pure functions; the clipping buffers live on the caller's stack.
#pragma once

#include "physics/collision/geometry.h"

// 0 when |n . dir| <= 2^-10; else the crossing of the infinite line (no range check) and 1.
int Plane_IntersectLine(const Plane* pl, const Segment* s, Vec4* out);
// 0 when the normals are parallel (|a.n x b.n|^2 <= 2^-16); else 1 and the common line.
int Plane_IntersectPlane(const Plane* a, const Plane* b, Line* out);
int Sphere_IntersectsPlane(const Plane* pl, const Sphere* sp);
// 1 and the crossing within the segment (the ends count); a segment lying in the plane gives its start.
int Segment_IntersectPlane(const Segment* s, const Plane* pl, Vec4* out);
// The same only for a segment that runs against the normal.
int Segment_IntersectPlaneFront(const Segment* s, const Plane* pl, Vec4* out);
// 1 with the first touch point and the centre at that moment for a sphere moving along `sweep`.
int Sphere_SweepPlane(const Plane* pl, const Capsule* sweep, Vec4* contact, Vec4* centre);

// In-plane containment by projection; points on an edge are inside.
int Triangle_ContainsPoint(const Triangle* t, Vec4 p);
int Quad_ContainsPoint(const Quad* q, Vec4 p);
int Triangle_ContainsPointXZ(const Triangle* t, Vec4 p);

// A segment lying in the polygon's plane: 1 and the midpoint of its part inside, else 0.
int Triangle_ClipSegment(const Segment* s, Vec4* out, const Triangle* t);
int Quad_ClipSegment(const Segment* s, Vec4* out, const Quad* q);

int Segment_IntersectTriangle(const Triangle* t, const Segment* s, Vec4* out);
int Segment_IntersectQuad(const Quad* q, const Segment* s, Vec4* out);
int Segment_IntersectsTriangle(const Segment* s, const Triangle* t);
int Segment_IntersectsQuad(const Segment* s, const Quad* q);

int Triangle_OverlapsQuadInPlane(const Triangle* a, const Quad* b);
int Quad_OverlapsQuadInPlane(const Quad* a, const Quad* b);
int Triangle_IntersectsQuad(const Triangle* t, const Quad* q);

// The shared forms: `corners` holds `count` (3 or 4) points, the first with the plane distance in w.
int Polygon_ContainsPoint(Vec4 normal, const Vec4* corners, int count, Vec4 p);
int Polygon_ClipSegment(Vec4 normal, const Vec4* corners, int count, const Segment* s, Vec4* out);
int Polygon_IntersectSegment(Vec4 normal, const Vec4* corners, int count, const Segment* s, Vec4* out);
int Polygon_OverlapsQuadInPlane(Vec4 normal, const Vec4* corners, int count, const Quad* b);
// A flat polygon against a quad: corner boxes first, then the in-plane overlap when the two are parallel
// (nothing unless coplanar), else each one's edges through the other.
int Polygon_IntersectsQuad(Vec4 normal, const Vec4* corners, int count, const Quad* q);
// A Segment record along an edge (zero direction when at most 2^-16 long).
Segment Polygon_Edge(const Vec4* corners, int count, int i);
