// The memory behind one surface or volume of the software graphics device: rows of texels (or of
// 4 x 4 blocks) at the adapter's pitch, or depth and stencil values for depth formats.
//
//   D3D9PixelStore store;
//   HRESULT hr = store.Allocate(D3DFMT_DXT5, 8, 8, 1, adapter);   // 2 block rows, pitch 128
//   std::uint8_t* row1 = store.Bits() + store.RowPitch();
//   store.ReadTexels(box, texels);                                 // decode any colour format
//
// Thread contract: none of its own; the owning resource is used under the device lock.
#pragma once

#include "host/d3d9/adapter.h"
#include "host/d3d9/d3d9_types.h"
#include "host/d3d9/pixel_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

// Texel and buffer memory is the graphics driver's, not the program's: it comes from the C heap, so
// a program that routes its own operator new through fixed-size heaps does not pay for it there.
struct D3D9DriverMemoryFree
{
    void operator()(void* block) const { std::free(block); }
};
template <typename T>
using D3D9DriverArray = std::unique_ptr<T[], D3D9DriverMemoryFree>;
// `count` zeroed elements, or null.
template <typename T>
T* D3D9DriverArray_Alloc(std::uint64_t count)
{
    return count > SIZE_MAX / sizeof(T) ? nullptr
                                        : static_cast<T*>(std::calloc(static_cast<std::size_t>(count), sizeof(T)));
}
// `count` elements left as they are (at least one), or null.
template <typename T>
T* D3D9DriverArray_AllocUninitialized(std::uint64_t count)
{
    return count > SIZE_MAX / sizeof(T)
               ? nullptr
               : static_cast<T*>(std::malloc(static_cast<std::size_t>(count ? count : 1) * sizeof(T)));
}

// Colour texel memory. A freed block is kept for the next store of the same size, up to a bound, as
// a driver keeps its texture memory: models free and load their textures as whole sets of the same
// sizes, and a kept block costs neither the C heap's search for a large block nor first-touch page
// faults when it is filled again. Blocks are aligned as the C heap's and left as they are (not zeroed).
struct D3D9StoreMemoryFree
{
    void operator()(std::uint8_t* block) const;
};
using D3D9StoreBits = std::unique_ptr<std::uint8_t[], D3D9StoreMemoryFree>;
// `bytes` bytes (at least one), or null.
std::uint8_t* D3D9StoreMemory_Alloc(std::uint64_t bytes);
// Bytes of freed blocks being kept.
std::uint64_t D3D9StoreMemory_KeptBytes();
// Frees every kept block.
void D3D9StoreMemory_Trim();

class D3D9PixelStore
{
public:
    // Largest store the stand-in allocates; bigger requests fail with E_OUTOFMEMORY.
    static constexpr std::uint64_t kMaxBytes = std::uint64_t{1} << 30;

    // Allocates zeroed memory for width x height x depth texels of `format`. Fails with
    // E_OUTOFMEMORY when the size is past kMaxBytes or the allocation fails, and with
    // D3DERR_INVALIDCALL for a format without a layout.
    HRESULT Allocate(D3DFORMAT format, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                     const D3D9HostAdapter& adapter);

    D3DFORMAT Format() const { return format_; }
    std::uint32_t Width() const { return width_; }
    std::uint32_t Height() const { return height_; }
    std::uint32_t Depth() const { return depth_; }
    std::uint32_t RowPitch() const { return rowPitch_; }
    std::uint32_t SlicePitch() const { return slicePitch_; }
    std::uint32_t RowBytes() const { return rowBytes_; }
    std::uint32_t RowCount() const { return rows_; } // rows of texels or of blocks per slice
    std::uint64_t ByteSize() const { return byteSize_; }
    bool IsDepth() const { return isDepth_; }
    bool IsBlock() const { return isBlock_; }

    // Every way to write the store counts as a change (the GL back end uploads changed stores).
    std::uint8_t* Bits()
    {
        ZeroIfPending();
        ++revision_;
        return bits_.get();
    }
    const std::uint8_t* Bits() const
    {
        ZeroIfPending();
        return bits_.get();
    }
    // Bits for a writer that is about to write the first RowBytes() of every row of every slice: a
    // new store is zero to every other reader, but this one is not made to zero what it overwrites
    // (only the padding after each row is zeroed).
    std::uint8_t* BitsToOverwrite();
    // Address of texel (x, y, z); x and y must be block-aligned for block formats.
    std::uint8_t* Address(std::uint32_t x, std::uint32_t y, std::uint32_t z);
    const std::uint8_t* Address(std::uint32_t x, std::uint32_t y, std::uint32_t z) const;
    float* DepthValues()
    {
        ++revision_;
        return depth32_.get();
    }
    std::uint8_t* StencilValues()
    {
        ++revision_;
        return stencil_.get();
    }
    // Changes since the store was made: any write access advances it, and so does the end of a
    // lock (writes through a locked pointer happen between the two).
    std::uint64_t Revision() const { return revision_; }
    void MarkChanged() { ++revision_; }

    // Decodes or encodes a box of a colour or block format (box inside the store; block formats
    // need block-aligned left and top). False for depth stores and unknown formats.
    bool ReadTexels(const D3DBOX& box, D3D9Texel* out) const;
    bool WriteTexels(const D3DBOX& box, const D3D9Texel* in);
    // Copies a box from another store of the same format, byte for byte (whole blocks).
    bool CopyFrom(const D3D9PixelStore& source, const D3DBOX& sourceBox, std::uint32_t destX, std::uint32_t destY,
                  std::uint32_t destZ);
    // Fills every byte pattern of the store with `colour` (colour formats) or `depth` and `stencil`
    // (depth formats), inside `rect` of every slice.
    void Fill(const RECT& rect, const D3D9Texel& colour, float depth, std::uint8_t stencil, bool colourPart,
              bool depthPart, bool stencilPart);

private:
    // A colour store's memory reads as zero from its creation; the zeroing waits for the first use,
    // which BitsToOverwrite makes unnecessary.
    void ZeroIfPending() const;

    D3DFORMAT format_ = D3DFMT_UNKNOWN;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint32_t depth_ = 0;
    std::uint32_t rowBytes_ = 0;
    std::uint32_t rowPitch_ = 0;
    std::uint32_t slicePitch_ = 0;
    std::uint32_t rows_ = 0;
    std::uint64_t byteSize_ = 0;
    bool isDepth_ = false;
    bool isBlock_ = false;
    std::uint32_t unitBytes_ = 0; // per texel, or per 4 x 4 block
    std::uint64_t revision_ = 1;
    D3D9StoreBits bits_;
    mutable bool zeroPending_ = false;
    D3D9DriverArray<float> depth32_;
    D3D9DriverArray<std::uint8_t> stencil_;
};

// Copies `bytes` into store memory that nothing reads soon (a texture filled at load time): large runs
// go around the caches with streaming stores, which write no cache line that is first read from
// memory, and do not push the loader's working data out of them. Small runs are a plain memcpy. The
// bytes are visible to other threads once the call returns.
void D3D9Memory_CopyToStore(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes);

// True when `box` is non-empty and lies inside width x height x depth.
bool D3D9Box_Inside(const D3DBOX& box, std::uint32_t width, std::uint32_t height, std::uint32_t depth);
// True when the box edges sit on 4 x 4 block boundaries (or the store's far edges).
bool D3D9Box_BlockAligned(const D3DBOX& box, std::uint32_t width, std::uint32_t height);
// The box of a rectangle (null: the whole surface) on slice 0..1.
D3DBOX D3D9Box_FromRect(const RECT* rect, std::uint32_t width, std::uint32_t height);
