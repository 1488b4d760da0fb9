// The swept-sphere, capsule and polygon tests the trees and primitives need on top of the basic ones.
//
//   Capsule sweep = Segment_Make(from, to, radius);        // a sphere moving from `from` to `to`
//   if (Aabb_IntersectsSweep(&sweep, &node->bounds)) ...   // the swept walks' node test
//   Vec4 centre, contact;
//   if (Triangle_HitMovingSphere(&tri, &sweep, &centre, &contact)) ...
//
// A moving sphere here is a Capsule read as a sphere of the start's radius moving from start to end
// (a MovingSphere's first three vectors). Touching counts; degenerate directions are zero.
// Thread contract: pure functions on caller-owned records.
#pragma once

#include "physics/collision/geometry.h"

int Aabb_IntersectsSweep(const Capsule* m, const Aabb* b);
// 1 and the first point of s inside c.
int Capsule_IntersectSegment(const Capsule* c, const Segment* s, Vec4* out);
// 2 and s.start when it starts inside c; 3 and the entry point; else 0.
int Segment_EnterCapsule(const Capsule* c, const Segment* s, Vec4* out);
// 2 when s enters the sphere at c's start (onC = c.start); 1 when s enters the capsule; else 0.
int Segment_HitCapsule(const Segment* s, const Capsule* c, Vec4* onS, Vec4* onC);
// 2 when they overlap at the start; 1 at first contact (centre of m, contact on c's surface); else 0.
int Capsule_HitMovingSphere(const Capsule* c, Vec4* centre, Vec4* contact, const Capsule* m);
// 1 at first contact; 0 when m misses or already touches the box at its start.
int Aabb_HitMovingSphere(const Capsule* m, const Aabb* b, Vec4* contact, Vec4* centre);
int Obb_HitMovingSphere(const Obb* b, Vec4* contact, Vec4* centre, const Capsule* m);

// 1 at first contact (the start itself when the sphere starts touching).
int Quad_HitMovingSphere(const Quad* q, const Capsule* m, Vec4* centre, Vec4* contact);
int Triangle_HitMovingSphere(const Triangle* t, const Capsule* m, Vec4* centre, Vec4* contact);
// 1 when m first touches one of the edges (the earliest one).
int Quad_EdgesHitMovingSphere(const Capsule* m, const Quad* q, Vec4* centre, Vec4* contact);
int Triangle_EdgesHitMovingSphere(const Capsule* m, const Triangle* t, Vec4* centre, Vec4* contact);

int Sphere_IntersectsQuad(const Sphere* s, const Quad* q);
int Sphere_IntersectsTriangle(const Sphere* s, const Triangle* t);
int Capsule_IntersectsQuad(const Quad* q, const Capsule* c);
int Capsule_IntersectsTriangle(const Triangle* t, const Capsule* c);
int Capsule_TouchesQuadEdges(const Capsule* c, const Quad* q);
int Capsule_TouchesTriangleEdges(const Capsule* c, const Triangle* t);
int Quad_IntersectsQuad(const Quad* a, const Quad* b);
int Obb_IntersectsQuad(const Obb* b, const Quad* q);
int Obb_IntersectsTriangle(const Obb* b, const Triangle* t);
int Obb_IntersectsCapsule(const Capsule* c, const Obb* b);

// The squared distance from p to the polygon; the nearest point is written.
float Quad_ClosestPoint(const Quad* q, Vec4* out, Vec4 p);
float Triangle_ClosestPoint(const Triangle* t, Vec4* out, Vec4 p);

// The shared polygon forms (`count` 3 or 4 corners, plane distance in the first corner's w).
int Polygon_HitMovingSphere(Vec4 normal, const Vec4* corners, int count, const Capsule* m, Vec4* centre, Vec4* contact);
int Polygon_EdgesHitMovingSphere(const Vec4* corners, int count, const Capsule* m, Vec4* centre, Vec4* contact);
int Polygon_IntersectsSphere(Vec4 normal, const Vec4* corners, int count, const Sphere* s);
float Polygon_ClosestPoint(Vec4 normal, const Vec4* corners, int count, Vec4* out, Vec4 p);
