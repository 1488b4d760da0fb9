// Geometry tests on segments, spheres and capsules: closest points, entry into a sphere, the boolean
// overlap tests and the first contact of moving spheres.
//
//   Vec4 onA, onB;
//   float d2 = Segment_ClosestPoints(&a, &onB, &onA, &b);      // squared distance of two segments
//   if (Capsule_IntersectsCapsule(&limb, &pole)) ...            // touching counts
//   Vec4 t, ca, cb;
//   switch (MovingSphere_HitMovingSphere(&a, &t, &cb, &ca, &b)) // 2: overlapping at the start
//
// A segment shorter than 2^-16 behaves as its start point; the boolean tests compare squared distances
// with squared radius sums and take no square root.
// Thread contract: pure functions on caller-owned records.
#pragma once

#include "physics/collision/geometry.h"

// start + dir * clamp((p - start) . dir, 0, length).
Vec4 Segment_ClosestPoint(const Segment* s, Vec4 p);
// 1 when (start - p) . (end - p) <= 0: p lies in the ball whose diameter is the segment.
int Segment_SpansPoint(const Segment* s, Vec4 p);
// The squared distance of the two segments; the closest point of each is written.
float Segment_ClosestPoints(const Segment* a, Vec4* onB, Vec4* onA, const Segment* b);

int Segment_IntersectsSphere(const Segment* s, const Sphere* sp);
int Capsule_IntersectsSphere(const Capsule* c, const Sphere* sp);
int Capsule_IntersectsCapsule(const Capsule* a, const Capsule* b);
// 1 when s comes within c's radius of c's segment.
int Capsule_TouchesSegment(const Capsule* c, const Segment* s);

// 1 and the first point of the segment inside the sphere (its start when it starts inside); a grazing
// segment hits.
int Segment_IntersectSphere(const Segment* s, const Sphere* sp, Vec4* out);
// 2 and the start when it lies inside or on the sphere; 3 and the entry point; else 0.
int Segment_EnterSphere(const Segment* s, const Sphere* sp, Vec4* out);

// Two spheres moving by their displacements over one step (time 0 to 1): 2 with time 0 and the start
// centres when they overlap at the start; 1 with the time and both centres at first contact; else 0.
// The time is written to all four lanes.
int MovingSphere_HitMovingSphere(const MovingSphere* a, Vec4* time, Vec4* centreB, Vec4* centreA,
                                 const MovingSphere* b);
// The same against a sphere that stays still; only the mover's centre is written.
int MovingSphere_HitSphere(const Sphere* still, Vec4* time, Vec4* centre, const MovingSphere* mover);
