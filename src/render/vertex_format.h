// Vertex formats: the 64-bit VertexFormatCode that describes every vertex layout of the renderer,
// the layout names of shader blobs ("GSP3NVTX1") that parse into codes, and the element lists and
// strides built from a code.
//
//   std::uint64_t codes[2];
//   int n = VertexFormat_ParseName("GSP3NVTX1", codes);   // 1 code
//   std::uint32_t stride = VertexFormat_Stride(codes[0]);  // 32
//   VertexElement elements[kVertexElementsMax + 1];
//   VertexFormat_BuildElements(codes[0], elements, &stride);
//
// An invalid combination (half position with 1 or 3 components, weight or colour type 2, ...) makes a
// code unusable: stride 0 and no elements.
// Thread contract: pure functions.
#pragma once

#include <cstdint>

// Field positions of the code's low word.
inline constexpr std::uint64_t kVfPositionCount = 0x7; // bits 0-2
inline constexpr std::uint64_t kVfPositionHalf = 1u << 3;
inline constexpr int kVfWeightCountShift = 4; // bits 4-6
inline constexpr int kVfWeightTypeShift = 7;  // bits 7-8
inline constexpr std::uint64_t kVfBlendIndices = 1u << 9;
inline constexpr std::uint64_t kVfNormal = 1u << 10;
inline constexpr int kVfNormalTypeShift = 11; // bits 11-12
inline constexpr std::uint64_t kVfTangent = 1u << 13;
inline constexpr int kVfTangentTypeShift = 14; // bits 14-15
inline constexpr std::uint64_t kVfBinormal = 1u << 16;
inline constexpr std::uint64_t kVfBinormalHalf = 1u << 17;
inline constexpr std::uint64_t kVfBinormalMarker = 1u << 18; // written by Bs and Bu; read by nothing
inline constexpr std::uint64_t kVfPointSize = 1u << 19;
inline constexpr std::uint64_t kVfTessFactor = 1u << 20;
inline constexpr std::uint64_t kVfDiffuse = 1u << 21;
inline constexpr int kVfDiffuseTypeShift = 22; // bits 22-23
inline constexpr std::uint64_t kVfSpecular = 1u << 24;
inline constexpr int kVfSpecularTypeShift = 25; // bits 25-26
inline constexpr std::uint64_t kVfTexDescriptors = 1u << 27;
inline constexpr int kVfTexCountShift = 28;      // bits 28-31
inline constexpr int kVfTexDescriptorShift = 32; // 4 bits per set position
inline constexpr int kVfTexPositions = 8;

// The program's element form. Usage: Direct3D usage in bits 0-7, usage index in bits 8-15; type:
// declaration type in bits 0-15, byte size in bits 16-31. A list ends with usage 255.
struct VertexElement
{
    std::uint32_t usage;
    std::uint32_t type;
    std::uint32_t offset;
    std::uint32_t stream;
};
inline constexpr std::uint32_t kVertexElementEnd = 255;
// A declaration holds at most this many elements (the device-side builder refuses more).
inline constexpr int kVertexElementsMax = 16;

// The number of codes parsed into `codes` (room for `capacity`); 0 when the text does not begin with
// "GS", a layout lacks "VTX", or a descriptor is malformed.
int VertexFormat_ParseName(const char* text, std::uint64_t* codes, int capacity);
// Byte stride of one vertex; 0 for an invalid code.
std::uint32_t VertexFormat_Stride(std::uint64_t code);
// Writes the elements (stream 0) and the end marker; returns the element count, 0 for an invalid
// code. `elements` must hold kVertexElementsMax + 1 entries.
int VertexFormat_BuildElements(std::uint64_t code, VertexElement* elements, std::uint32_t* stride);

// The 2D vertex format of the screen passes and busy indicators: float3 position, a colour in bytes
// and one float2 texture set (24 bytes).
inline constexpr std::uint64_t kVertexFormat2D =
    0x3 | (3ull << kVfDiffuseTypeShift) | kVfDiffuse | (1ull << kVfTexCountShift);
