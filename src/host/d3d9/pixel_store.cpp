#include "host/d3d9/pixel_store.h"

#include "host/d3d9/format_info.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pixel_store_cpp
{

// Below this a copy stays in the caches: the streaming path only pays for whole texture levels.
constexpr std::size_t kStreamingCopyBytes = 64 * 1024;

#if defined(__x86_64__)
// Each copies whole 64-byte lines from any source to a 64-byte aligned destination.
void StreamLinesSse2(std::uint8_t* to, const std::uint8_t* from, std::size_t lines)
{
    for (std::size_t i = 0; i < lines; ++i, to += 64, from += 64)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(to), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + 48), d);
    }
}

__attribute__((target("avx2"))) void StreamLinesAvx2(std::uint8_t* to, const std::uint8_t* from, std::size_t lines)
{
    for (std::size_t i = 0; i < lines; ++i, to += 64, from += 64)
    {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
        _mm256_stream_si256(reinterpret_cast<__m256i*>(to), a);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(to + 32), b);
    }
}

bool HasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    return avx2;
}
#endif

// Kept blocks: a block's size sits in the header before it, which keeps the C heap's alignment.
// Blocks below kKeptMinBytes go straight back to the C heap, which serves small blocks quickly; the
// kept total stays under kKeptMaxBytes.
constexpr std::size_t kBlockHeader = 64;
constexpr std::uint64_t kKeptMinBytes = 1024;
constexpr std::uint64_t kKeptMaxBytes = 48ull << 20;

struct KeptBlocks
{
    std::mutex lock;
    std::unordered_map<std::uint64_t, std::vector<std::uint8_t*>> bySize; // headers, newest last
    std::uint64_t bytes = 0;

    void FreeAll()
    {
        for (auto& [size, headers] : bySize)
            for (std::uint8_t* header : headers)
                std::free(header);
        bySize.clear();
        bytes = 0;
    }
    ~KeptBlocks() { FreeAll(); }
};

KeptBlocks& Kept()
{
    static KeptBlocks kept;
    return kept;
}

std::uint64_t BlockSize(const std::uint8_t* header)
{
    std::uint64_t size = 0;
    std::memcpy(&size, header, sizeof size);
    return size;
}

} // namespace pixel_store_cpp

std::uint8_t* D3D9StoreMemory_Alloc(std::uint64_t bytes)
{
    namespace ps = pixel_store_cpp;
    if (bytes == 0)
        bytes = 1;
    if (bytes > SIZE_MAX - ps::kBlockHeader)
        return nullptr;
    if (bytes >= ps::kKeptMinBytes)
    {
        ps::KeptBlocks& kept = ps::Kept();
        std::lock_guard<std::mutex> guard(kept.lock);
        const auto found = kept.bySize.find(bytes);
        // The newest block of the size: its lines are the likeliest still in a cache.
        if (found != kept.bySize.end() && !found->second.empty())
        {
            std::uint8_t* header = found->second.back();
            found->second.pop_back();
            kept.bytes -= bytes;
            return header + ps::kBlockHeader;
        }
    }
    auto* header = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(bytes) + ps::kBlockHeader));
    if (header == nullptr)
        return nullptr;
    std::memcpy(header, &bytes, sizeof bytes);
    return header + ps::kBlockHeader;
}

void D3D9StoreMemoryFree::operator()(std::uint8_t* block) const
{
    namespace ps = pixel_store_cpp;
    if (block == nullptr)
        return;
    std::uint8_t* header = block - ps::kBlockHeader;
    const std::uint64_t bytes = ps::BlockSize(header);
    if (bytes >= ps::kKeptMinBytes)
    {
        ps::KeptBlocks& kept = ps::Kept();
        std::lock_guard<std::mutex> guard(kept.lock);
        if (kept.bytes + bytes <= ps::kKeptMaxBytes)
        {
            kept.bySize[bytes].push_back(header);
            kept.bytes += bytes;
            return;
        }
    }
    std::free(header);
}

std::uint64_t D3D9StoreMemory_KeptBytes()
{
    pixel_store_cpp::KeptBlocks& kept = pixel_store_cpp::Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    return kept.bytes;
}

void D3D9StoreMemory_Trim()
{
    pixel_store_cpp::KeptBlocks& kept = pixel_store_cpp::Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    kept.FreeAll();
}

void D3D9Memory_CopyToStore(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes)
{
#if defined(__x86_64__)
    if (bytes >= pixel_store_cpp::kStreamingCopyBytes)
    {
        // The head up to the destination's next line boundary and the tail after the last whole line
        // go the usual way.
        const std::size_t head = (64 - (reinterpret_cast<std::uintptr_t>(to) & 63)) & 63;
        std::memcpy(to, from, head);
        const std::size_t lines = (bytes - head) / 64;
        if (pixel_store_cpp::HasAvx2())
            pixel_store_cpp::StreamLinesAvx2(to + head, from + head, lines);
        else
            pixel_store_cpp::StreamLinesSse2(to + head, from + head, lines);
        // Streaming stores are not ordered with later stores: the fence makes the texels visible before
        // whatever tells another thread that the copy is done.
        _mm_sfence();
        const std::size_t done = head + lines * 64;
        std::memcpy(to + done, from + done, bytes - done);
        return;
    }
#endif
    std::memcpy(to, from, bytes);
}

HRESULT D3D9PixelStore::Allocate(D3DFORMAT format, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                 const D3D9HostAdapter& adapter)
{
    const D3D9FormatInfo* info = D3D9Format_Info(format);
    if (!info || width == 0 || height == 0 || depth == 0)
        return D3DERR_INVALIDCALL;
    format_ = format;
    width_ = width;
    height_ = height;
    depth_ = depth;
    isDepth_ = info->kind == D3D9FormatKind::Depth;
    isBlock_ = info->kind == D3D9FormatKind::Block;
    unitBytes_ = info->bytes;
    const std::uint64_t texels = std::uint64_t{width} * height * depth;
    if (isDepth_)
    {
        if (texels * 5 > kMaxBytes)
            return E_OUTOFMEMORY;
        depth32_.reset(D3D9DriverArray_Alloc<float>(texels));
        stencil_.reset(D3D9DriverArray_Alloc<std::uint8_t>(texels));
        if (!depth32_ || !stencil_)
            return E_OUTOFMEMORY;
        byteSize_ = texels * info->bytes;
        return S_OK;
    }
    rowBytes_ = D3D9Format_RowBytes(format, width);
    rows_ = D3D9Format_RowCount(format, height);
    rowPitch_ = D3D9Host_Pitch(adapter, rowBytes_);
    const std::uint64_t slice = std::uint64_t{rowPitch_} * rows_;
    const std::uint64_t total = slice * depth;
    if (slice > 0xFFFFFFFFu || total > kMaxBytes)
        return E_OUTOFMEMORY;
    slicePitch_ = static_cast<std::uint32_t>(slice);
    byteSize_ = total;
    bits_.reset(D3D9StoreMemory_Alloc(total));
    zeroPending_ = bits_ != nullptr;
    return bits_ ? S_OK : E_OUTOFMEMORY;
}

void D3D9PixelStore::ZeroIfPending() const
{
    if (!zeroPending_)
        return;
    std::memset(bits_.get(), 0, static_cast<std::size_t>(byteSize_));
    zeroPending_ = false;
}

std::uint8_t* D3D9PixelStore::BitsToOverwrite()
{
    if (zeroPending_ && rowPitch_ > rowBytes_)
        for (std::uint32_t z = 0; z < depth_; ++z)
            for (std::uint32_t r = 0; r < rows_; ++r)
                std::memset(bits_.get() + std::uint64_t{z} * slicePitch_ + std::uint64_t{r} * rowPitch_ + rowBytes_, 0,
                            rowPitch_ - rowBytes_);
    zeroPending_ = false;
    ++revision_;
    return bits_.get();
}

std::uint8_t* D3D9PixelStore::Address(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    ++revision_;
    return const_cast<std::uint8_t*>(static_cast<const D3D9PixelStore*>(this)->Address(x, y, z));
}

const std::uint8_t* D3D9PixelStore::Address(std::uint32_t x, std::uint32_t y, std::uint32_t z) const
{
    ZeroIfPending();
    // The layout was looked up once at allocation: addresses are asked for per row.
    const std::uint32_t row = isBlock_ ? y / 4 : y;
    const std::uint32_t column = isBlock_ ? (x + 3) / 4 : x;
    return bits_.get() + std::uint64_t{z} * slicePitch_ + std::uint64_t{row} * rowPitch_ +
           std::uint64_t{column} * unitBytes_;
}

bool D3D9PixelStore::ReadTexels(const D3DBOX& box, D3D9Texel* out) const
{
    if (isDepth_ || !bits_ || !D3D9Box_Inside(box, width_, height_, depth_))
        return false;
    const std::uint32_t w = box.Right - box.Left;
    const std::uint32_t h = box.Bottom - box.Top;
    if (isBlock_)
    {
        if ((box.Left & 3) || (box.Top & 3))
            return false;
        for (std::uint32_t z = box.Front; z < box.Back; ++z)
            if (!D3D9Blocks_Decode(format_, Address(box.Left, box.Top, z), rowPitch_, w, h, out))
                return false;
            else
                out += std::size_t{w} * h;
        return true;
    }
    for (std::uint32_t z = box.Front; z < box.Back; ++z)
        for (std::uint32_t y = box.Top; y < box.Bottom; ++y)
        {
            if (!D3D9Pixels_DecodeRow(format_, Address(box.Left, y, z), w, out))
                return false;
            out += w;
        }
    return true;
}

bool D3D9PixelStore::WriteTexels(const D3DBOX& box, const D3D9Texel* in)
{
    ++revision_;
    if (isDepth_ || !bits_ || !D3D9Box_Inside(box, width_, height_, depth_))
        return false;
    const std::uint32_t w = box.Right - box.Left;
    const std::uint32_t h = box.Bottom - box.Top;
    if (isBlock_)
    {
        if (!D3D9Box_BlockAligned(box, width_, height_))
            return false;
        for (std::uint32_t z = box.Front; z < box.Back; ++z)
        {
            if (!D3D9Blocks_Encode(format_, in, w, h, Address(box.Left, box.Top, z), rowPitch_))
                return false;
            in += std::size_t{w} * h;
        }
        return true;
    }
    for (std::uint32_t z = box.Front; z < box.Back; ++z)
        for (std::uint32_t y = box.Top; y < box.Bottom; ++y)
        {
            if (!D3D9Pixels_EncodeRow(format_, in, w, Address(box.Left, y, z)))
                return false;
            in += w;
        }
    return true;
}

bool D3D9PixelStore::CopyFrom(const D3D9PixelStore& source, const D3DBOX& box, std::uint32_t destX, std::uint32_t destY,
                              std::uint32_t destZ)
{
    if (source.format_ != format_ || !D3D9Box_Inside(box, source.width_, source.height_, source.depth_))
        return false;
    const std::uint32_t w = box.Right - box.Left;
    const std::uint32_t h = box.Bottom - box.Top;
    const std::uint32_t d = box.Back - box.Front;
    const D3DBOX destBox{destX, destY, destX + w, destY + h, destZ, destZ + d};
    if (!D3D9Box_Inside(destBox, width_, height_, depth_))
        return false;
    if (isDepth_)
    {
        for (std::uint32_t z = 0; z < d; ++z)
            for (std::uint32_t y = 0; y < h; ++y)
            {
                const std::uint64_t from =
                    (std::uint64_t{box.Front + z} * source.height_ + box.Top + y) * source.width_ + box.Left;
                const std::uint64_t to = (std::uint64_t{destZ + z} * height_ + destY + y) * width_ + destX;
                std::memcpy(depth32_.get() + to, source.depth32_.get() + from, w * sizeof(float));
                std::memcpy(stencil_.get() + to, source.stencil_.get() + from, w);
            }
        return true;
    }
    const bool block = isBlock_;
    if (block &&
        (!D3D9Box_BlockAligned(box, source.width_, source.height_) || !D3D9Box_BlockAligned(destBox, width_, height_)))
        return false;
    const std::uint32_t rowBytes = D3D9Format_RowBytes(format_, w);
    const std::uint32_t rows = D3D9Format_RowCount(format_, h);
    const std::uint32_t step = block ? 4 : 1;
    // Whole slices without padding, in two stores of one pitch, are one run of bytes.
    const bool wholeSlices = w == width_ && h == height_ && w == source.width_ && h == source.height_ &&
                             rowPitch_ == source.rowPitch_ && rowBytes == rowPitch_;
    for (std::uint32_t z = 0; z < d; ++z)
    {
        if (wholeSlices)
        {
            std::memmove(Address(0, 0, destZ + z), source.Address(0, 0, box.Front + z), std::size_t{rowPitch_} * rows);
            continue;
        }
        for (std::uint32_t r = 0; r < rows; ++r)
            std::memmove(Address(destX, destY + r * step, destZ + z),
                         source.Address(box.Left, box.Top + r * step, box.Front + z), rowBytes);
    }
    return true;
}

void D3D9PixelStore::Fill(const RECT& rect, const D3D9Texel& colour, float depthValue, std::uint8_t stencilValue,
                          bool colourPart, bool depthPart, bool stencilPart)
{
    ++revision_;
    const std::uint32_t left = static_cast<std::uint32_t>(std::max(0, rect.left));
    const std::uint32_t top = static_cast<std::uint32_t>(std::max(0, rect.top));
    const std::uint32_t right = std::min(width_, static_cast<std::uint32_t>(std::max(0, rect.right)));
    const std::uint32_t bottom = std::min(height_, static_cast<std::uint32_t>(std::max(0, rect.bottom)));
    if (left >= right || top >= bottom)
        return;
    if (isDepth_)
    {
        for (std::uint32_t z = 0; z < depth_; ++z)
            for (std::uint32_t y = top; y < bottom; ++y)
            {
                const std::uint64_t at = (std::uint64_t{z} * height_ + y) * width_;
                if (depthPart)
                    std::fill(depth32_.get() + at + left, depth32_.get() + at + right, depthValue);
                if (stencilPart)
                    std::fill(stencil_.get() + at + left, stencil_.get() + at + right, stencilValue);
            }
        return;
    }
    if (!colourPart || !bits_ || isBlock_)
        return;
    std::uint8_t pattern[16];
    if (!D3D9Pixels_EncodeRow(format_, &colour, 1, pattern))
        return;
    // One row is written texel by texel, the others are copies of it.
    std::uint8_t* first = Address(left, top, 0);
    for (std::uint32_t x = left; x < right; ++x)
        std::memcpy(first + (x - left) * unitBytes_, pattern, unitBytes_);
    const std::size_t span = std::size_t{right - left} * unitBytes_;
    for (std::uint32_t z = 0; z < depth_; ++z)
        for (std::uint32_t y = top; y < bottom; ++y)
        {
            std::uint8_t* p = Address(left, y, z);
            if (p != first)
                std::memcpy(p, first, span);
        }
}

bool D3D9Box_Inside(const D3DBOX& box, std::uint32_t width, std::uint32_t height, std::uint32_t depth)
{
    return box.Left < box.Right && box.Top < box.Bottom && box.Front < box.Back && box.Right <= width &&
           box.Bottom <= height && box.Back <= depth;
}

bool D3D9Box_BlockAligned(const D3DBOX& box, std::uint32_t width, std::uint32_t height)
{
    return (box.Left & 3) == 0 && (box.Top & 3) == 0 && ((box.Right & 3) == 0 || box.Right == width) &&
           ((box.Bottom & 3) == 0 || box.Bottom == height);
}

D3DBOX D3D9Box_FromRect(const RECT* rect, std::uint32_t width, std::uint32_t height)
{
    if (!rect)
        return {0, 0, width, height, 0, 1};
    // Negative edges become huge unsigned values, which the inside test then refuses.
    return {static_cast<std::uint32_t>(rect->left),
            static_cast<std::uint32_t>(rect->top),
            static_cast<std::uint32_t>(rect->right),
            static_cast<std::uint32_t>(rect->bottom),
            0,
            1};
}
