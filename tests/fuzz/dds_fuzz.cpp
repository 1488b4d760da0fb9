// Fuzz target of the DDS reader of the graphics-device stand-in: parse the file, read its image
// information, and load it as a 2D, cube and volume texture into system memory, which decodes,
// converts and scales every level it holds.
#include "host/d3d9/d3d9.h"
#include "host/d3d9/d3dx9.h"

#include <cstddef>
#include <cstdint>

namespace
{

// One device for the whole run (created on first use, never released: the process ends first).
IDirect3DDevice9* Device()
{
    static IDirect3DDevice9* device = []
    {
        IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_COPY;
        pp.hDeviceWindow = reinterpret_cast<HWND>(std::uintptr_t{0x1000});
        pp.Windowed = 1;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        IDirect3DDevice9* created = nullptr;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &created);
        d3d->Release();
        return created;
    }();
    return device;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    D3D9DdsImage image;
    if (FAILED(D3D9Dds_Parse(data, size, &image)))
        return 0;
    // Keep each input cheap: large images are parsed but not loaded.
    if (std::uint64_t{image.width} * image.height * image.depth * image.faces > (1u << 18))
        return 0;
    D3DXIMAGE_INFO info{};
    D3DXGetImageInfoFromFileInMemory(data, static_cast<std::uint32_t>(size), &info);
    IDirect3DDevice9* device = Device();
    const std::uint32_t bytes = static_cast<std::uint32_t>(size);
    IDirect3DTexture9* texture = nullptr;
    if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(device, data, bytes, D3DX_DEFAULT, D3DX_DEFAULT, 0, 0,
                                                      D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, D3DX_DEFAULT, D3DX_DEFAULT,
                                                      0xFF000000u, nullptr, nullptr, &texture)))
        texture->Release();
    IDirect3DCubeTexture9* cube = nullptr;
    if (SUCCEEDED(D3DXCreateCubeTextureFromFileInMemoryEx(device, data, bytes, D3DX_DEFAULT, D3DX_FROM_FILE, 0,
                                                          D3DFMT_UNKNOWN, D3DPOOL_SYSTEMMEM, D3DX_DEFAULT, D3DX_DEFAULT,
                                                          0, nullptr, nullptr, &cube)))
        cube->Release();
    IDirect3DVolumeTexture9* volume = nullptr;
    if (SUCCEEDED(D3DXCreateVolumeTextureFromFileInMemoryEx(
            device, data, bytes, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN,
            D3DPOOL_SYSTEMMEM, D3DX_FILTER_POINT, D3DX_DEFAULT, 0, nullptr, nullptr, &volume)))
        volume->Release();
    return 0;
}
