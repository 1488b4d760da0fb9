#include "host/d3d9/d3d9_host.h"
#include "host/d3d9/d3dx9_internal.h"
#include "host/d3d9/device_private.h"
#include "host/d3d9/format_info.h"

#include <cstring>

HRESULT D3DX9_FilterKind(std::uint32_t filter, std::uint32_t fallback, std::uint32_t* kind)
{
    if (filter == D3DX_DEFAULT)
        filter = fallback;
    const std::uint32_t k = filter & 0xFF;
    const std::uint32_t known =
        0xFF | D3DX_FILTER_MIRROR | D3DX_FILTER_DITHER | D3DX_FILTER_DITHER_DIFFUSION | D3DX_FILTER_SRGB;
    if (k < D3DX_FILTER_NONE || k > D3DX_FILTER_BOX || (filter & ~known) != 0)
        return D3DERR_INVALIDCALL;
    *kind = k;
    return S_OK;
}

namespace
{

// Scales for D3DX_FILTER_NONE: the overlap is copied, the rest is transparent black.
D3D9Image CopyWithoutScaling(const D3D9Image& source, std::uint32_t width, std::uint32_t height, std::uint32_t depth)
{
    D3D9Image out;
    out.width = width;
    out.height = height;
    out.depth = depth;
    out.texels.assign(std::size_t{width} * height * depth, D3D9Texel{0, 0, 0, 0});
    for (std::uint32_t z = 0; z < depth && z < source.depth; ++z)
        for (std::uint32_t y = 0; y < height && y < source.height; ++y)
            for (std::uint32_t x = 0; x < width && x < source.width; ++x)
                out.At(x, y, z) = source.At(x, y, z);
    return out;
}

bool Usable(IDirect3DSurface9* surface)
{
    return surface && surface->Usable() && !surface->IsDepth() && !surface->Locked();
}

} // namespace

HRESULT D3DX9_LoadImage(D3D9PixelStore& dest, const D3DBOX& destBox, const D3D9Image& source, std::uint32_t kind,
                        D3DCOLOR colorKey)
{
    const std::uint32_t w = destBox.Right - destBox.Left;
    const std::uint32_t h = destBox.Bottom - destBox.Top;
    const std::uint32_t d = destBox.Back - destBox.Front;
    D3D9Image scaled;
    if (kind == D3DX_FILTER_NONE)
        scaled = CopyWithoutScaling(source, w, h, d);
    else
        scaled =
            D3D9Image_Resample(source, w, h, d, kind == D3DX_FILTER_POINT ? D3D9Resample::Point : D3D9Resample::Linear);
    if (colorKey != 0)
        for (D3D9Texel& t : scaled.texels)
            if (D3D9Texel_ToColor(t) == colorKey)
                t = {0, 0, 0, 0};
    return D3D9Image_Write(dest, destBox, scaled) ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT D3DX9_MakeLevel(D3D9PixelStore& dest, const D3D9PixelStore& above, std::uint32_t kind)
{
    if (kind == D3DX_FILTER_NONE)
        return S_OK;
    D3D9Image image;
    const D3DBOX all{0, 0, above.Width(), above.Height(), 0, above.Depth()};
    if (!D3D9Image_Read(above, all, &image))
        return D3DERR_INVALIDCALL;
    D3D9Image next;
    const bool halving = dest.Width() == std::max(above.Width() / 2, 1u) &&
                         dest.Height() == std::max(above.Height() / 2, 1u) &&
                         dest.Depth() == std::max(above.Depth() / 2, 1u);
    if (halving && kind != D3DX_FILTER_POINT)
        next = D3D9Image_HalfSize(image);
    else
        next = D3D9Image_Resample(image, dest.Width(), dest.Height(), dest.Depth(),
                                  kind == D3DX_FILTER_POINT ? D3D9Resample::Point : D3D9Resample::Linear);
    const D3DBOX box{0, 0, dest.Width(), dest.Height(), 0, dest.Depth()};
    return D3D9Image_Write(dest, box, next) ? S_OK : D3DERR_INVALIDCALL;
}

namespace
{

HRESULT LoadStore(D3D9PixelStore& to, const D3DBOX& destBox, const D3D9PixelStore& from, const D3DBOX& sourceBox,
                  std::uint32_t filter, D3DCOLOR colorKey)
{
    std::uint32_t kind = 0;
    if (FAILED(D3DX9_FilterKind(filter, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, &kind)))
        return D3DERR_INVALIDCALL;
    if (!D3D9Box_Inside(sourceBox, from.Width(), from.Height(), from.Depth()) ||
        !D3D9Box_Inside(destBox, to.Width(), to.Height(), to.Depth()))
        return D3DERR_INVALIDCALL;
    const bool sameSize = destBox.Right - destBox.Left == sourceBox.Right - sourceBox.Left &&
                          destBox.Bottom - destBox.Top == sourceBox.Bottom - sourceBox.Top &&
                          destBox.Back - destBox.Front == sourceBox.Back - sourceBox.Front;
    // Same format and size: the bytes move as they are, so block data is not re-encoded.
    if (sameSize && colorKey == 0 && from.Format() == to.Format() &&
        to.CopyFrom(from, sourceBox, destBox.Left, destBox.Top, destBox.Front))
        return S_OK;
    D3D9Image image;
    if (!D3D9Image_Read(from, sourceBox, &image))
        return D3DERR_INVALIDCALL;
    return D3DX9_LoadImage(to, destBox, image, kind, colorKey);
}

} // namespace

namespace
{

// Runs a load under the device lock of the destination, after its scripted failure.
template <typename Resource, typename Load>
HRESULT LoadOnDevice(Resource* dest, Load load)
{
    IDirect3DDevice9* device = nullptr;
    if (FAILED(dest->GetDevice(&device)))
        return D3DERR_INVALIDCALL;
    HRESULT hr;
    {
        IDirect3DDevice9::CallGuard guard(device, D3D9Call_D3DXLoad);
        hr = D3D9Host_TakeFault(D3D9Call_D3DXLoad);
        if (SUCCEEDED(hr))
            hr = load();
    }
    device->Release();
    return hr;
}

} // namespace

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dest, const PALETTEENTRY* /*destPalette*/, const RECT* destRect,
                                   IDirect3DSurface9* source, const PALETTEENTRY* /*sourcePalette*/,
                                   const RECT* sourceRect, std::uint32_t filter, D3DCOLOR colorKey)
{
    if (!Usable(dest) || !Usable(source))
        return D3DERR_INVALIDCALL;
    return LoadOnDevice(dest,
                        [&]
                        {
                            D3D9PixelStore& to = dest->Store();
                            D3D9PixelStore& from = source->Store();
                            return LoadStore(to, D3D9Box_FromRect(destRect, to.Width(), to.Height()), from,
                                             D3D9Box_FromRect(sourceRect, from.Width(), from.Height()), filter,
                                             colorKey);
                        });
}

namespace d3dx9_load_cpp
{

// The bytes of a same-format, same-size rectangle, row by row (one run when the pitches agree and
// the rectangle is the whole store, whose zeroing is then skipped).
void CopyRows(D3D9PixelStore& to, const D3DBOX& box, const std::uint8_t* from, std::uint32_t pitch,
              std::uint32_t rowBytes, std::uint32_t rows)
{
    const bool whole =
        box.Left == 0 && box.Top == 0 && box.Right == to.Width() && box.Bottom == to.Height() && to.Depth() == 1;
    if (whole)
    {
        std::uint8_t* bits = to.BitsToOverwrite();
        if (pitch == rowBytes && to.RowPitch() == rowBytes)
        {
            D3D9Memory_CopyToStore(bits, from, std::size_t{rowBytes} * rows);
            return;
        }
        for (std::uint32_t r = 0; r < rows; ++r)
            std::memcpy(bits + std::size_t{r} * to.RowPitch(), from + std::size_t{r} * pitch, rowBytes);
        return;
    }
    const std::uint32_t step = to.IsBlock() ? 4 : 1;
    for (std::uint32_t r = 0; r < rows; ++r)
        std::memcpy(to.Address(box.Left, box.Top + r * step, 0), from + std::size_t{r} * pitch, rowBytes);
}

} // namespace d3dx9_load_cpp

HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* dest, const PALETTEENTRY* /*destPalette*/, const RECT* destRect,
                                  const void* sourceMemory, D3DFORMAT sourceFormat, std::uint32_t sourcePitch,
                                  const PALETTEENTRY* /*sourcePalette*/, const RECT* sourceRect, std::uint32_t filter,
                                  D3DCOLOR colorKey)
{
    if (!Usable(dest) || !sourceMemory || !sourceRect)
        return D3DERR_INVALIDCALL;
    const D3D9FormatInfo* info = D3D9Format_Info(sourceFormat);
    if (!info || info->kind == D3D9FormatKind::Depth || sourceRect->left < 0 || sourceRect->top < 0 ||
        sourceRect->left >= sourceRect->right || sourceRect->top >= sourceRect->bottom)
        return D3DERR_INVALIDCALL;
    const bool block = info->kind == D3D9FormatKind::Block;
    const auto left = static_cast<std::uint32_t>(sourceRect->left);
    const auto top = static_cast<std::uint32_t>(sourceRect->top);
    const std::uint32_t w = static_cast<std::uint32_t>(sourceRect->right) - left;
    const std::uint32_t h = static_cast<std::uint32_t>(sourceRect->bottom) - top;
    const std::uint32_t rowBytes = D3D9Format_RowBytes(sourceFormat, w);
    if ((block && ((left & 3) || (top & 3))) || sourcePitch < rowBytes)
        return D3DERR_INVALIDCALL;
    const std::uint8_t* origin = static_cast<const std::uint8_t*>(sourceMemory) +
                                 std::size_t{block ? top / 4 : top} * sourcePitch +
                                 D3D9Format_RowBytes(sourceFormat, left);
    return LoadOnDevice(dest,
                        [&]() -> HRESULT
                        {
                            std::uint32_t kind = 0;
                            if (FAILED(D3DX9_FilterKind(filter, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, &kind)))
                                return D3DERR_INVALIDCALL;
                            D3D9PixelStore& to = dest->Store();
                            const D3DBOX box = D3D9Box_FromRect(destRect, to.Width(), to.Height());
                            if (!D3D9Box_Inside(box, to.Width(), to.Height(), 1))
                                return D3DERR_INVALIDCALL;
                            const bool sameSize = box.Right - box.Left == w && box.Bottom - box.Top == h;
                            if (sameSize && colorKey == 0 && sourceFormat == to.Format() &&
                                (!block || D3D9Box_BlockAligned(box, to.Width(), to.Height())))
                            {
                                d3dx9_load_cpp::CopyRows(to, box, origin, sourcePitch, rowBytes,
                                                         D3D9Format_RowCount(sourceFormat, h));
                                return S_OK;
                            }
                            D3D9Image image;
                            if (!D3D9Image_FromMemory(sourceFormat, origin, sourcePitch, 0, w, h, 1, &image))
                                return D3DERR_INVALIDCALL;
                            return D3DX9_LoadImage(to, box, image, kind, colorKey);
                        });
}

HRESULT D3DXLoadVolumeFromVolume(IDirect3DVolume9* dest, const PALETTEENTRY* /*destPalette*/, const D3DBOX* destBox,
                                 IDirect3DVolume9* source, const PALETTEENTRY* /*sourcePalette*/,
                                 const D3DBOX* sourceBox, std::uint32_t filter, D3DCOLOR colorKey)
{
    if (!dest || !source || !dest->Usable() || !source->Usable() || dest->Locked() || source->Locked())
        return D3DERR_INVALIDCALL;
    return LoadOnDevice(dest,
                        [&]
                        {
                            D3D9PixelStore& to = dest->Store();
                            D3D9PixelStore& from = source->Store();
                            const D3DBOX toAll{0, 0, to.Width(), to.Height(), 0, to.Depth()};
                            const D3DBOX fromAll{0, 0, from.Width(), from.Height(), 0, from.Depth()};
                            return LoadStore(to, destBox ? *destBox : toAll, from, sourceBox ? *sourceBox : fromAll,
                                             filter, colorKey);
                        });
}
