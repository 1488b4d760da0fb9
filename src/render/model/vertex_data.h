// Vertex data walked element by element under a VertexFormatCode: the byte-order fix of model
// images and the layout conversion of uploads.
//
//   VertexData_ByteSwap(mode, data, code, count);              // in place; mode 0 does nothing
//   if (!VertexData_Convert(dst, dstCode, src, srcCode, count)) // an invalid code converts nothing
//       return E_FAIL;
//
// The conversion keeps one register per attribute with its default (position w = 1, normal
// (0, 1, 0), white diffuse, ...): what the source lacks comes from the defaults, what the
// destination lacks is not written. Callers size both buffers by VertexFormat_Stride.
// Thread contract: pure functions over the caller's buffers.
#pragma once

#include <cstdint>

// Byte-swaps `vertexCount` vertices of layout `code` in place. Mode 0 does nothing and returns 0;
// mode 4 walks the vertices without changing them; any other mode swaps. Returns vertexCount, or 0
// when the code is invalid (nothing touched).
std::uint32_t VertexData_ByteSwap(std::uint32_t mode, void* data, std::uint64_t code, std::uint32_t vertexCount);

// Converts `vertexCount` vertices from `sourceCode` to `destinationCode`. False, with nothing
// written, when either code is invalid. Equal codes copy the bytes.
bool VertexData_Convert(void* destination, std::uint64_t destinationCode, const void* source, std::uint64_t sourceCode,
                        std::uint32_t vertexCount);
