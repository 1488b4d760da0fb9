// Volume, inertia and characteristic sizes of the body shapes: the closed-form capsule inertia, the
// hull volume and tensor by tetrahedra about the reference point, principal axes by power iteration,
// the thinnest half extent and the radius of the sphere of equal volume.
//
//   Vec4 inertia = Capsule_InertiaDiagonal(length, radius, mass);   // (Ixx, Iyy, Izz, 0), axis y
//   Vec4 tensor[3];
//   ConvexHull_InertiaTensor(&hull, tensor, mass);
//   float r = Sphere_RadiusFromVolume(volume);
//
// Thread contract: pure functions.
#pragma once

#include "core/vec4.h"
#include "physics/engine/convex_hull.h"

// Power-iteration rounds per eigenvector before the current estimate is taken as it stands.
inline constexpr int kEigenPowerIterationRounds = 64;

Vec4 Capsule_InertiaDiagonal(float length, float radius, float mass);
// The hull's volume in all four lanes (positive for faces wound counter-clockwise about their normals).
Vec4 ConvexHull_Volume(const ConvexHullData* hull);
// The 3 x 3 inertia tensor about the reference point (w lanes 0); nothing when out is null.
void ConvexHull_InertiaTensor(const ConvexHullData* hull, Vec4* out, float mass);
// Adds the tensor of the solid tetrahedron (origin, a, b, c) of the given mass (all lanes).
void Tetrahedron_AddInertia(Vec4* tensor, Vec4 mass, Vec4 a, Vec4 b, Vec4 c);
// The principal axes of the vertices about the reference point, each with its eigenvalue in w.
void ConvexHull_PrincipalAxes(const ConvexHullData* hull, Vec4* outAxes);
// Eigenvectors of a symmetric matrix with eigenvalues in w. Each vector gets at most
// kEigenPowerIterationRounds rounds; a NaN estimate ends its search at once.
void Mat3_EigenPowerIteration(Vec4* out, const Vec4* rows);
// Half the vertices' spread along the axis with the smallest eigenvalue, in all lanes.
Vec4 ConvexHull_ThinnestHalfExtent(const Vec4* axes, const ConvexHullData* hull);
Vec4 ConvexHull_ThinnestHalfExtentOfHull(const ConvexHullData* hull);
// (V x 3 / (4 pi))^(1/3); 0 for a volume of 0.
float Sphere_RadiusFromVolume(float volume);
