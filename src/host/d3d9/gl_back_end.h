// The device's drawing back end: replays what the device is told into OpenGL, so every frame
// becomes real pixels, either headless (EGL without a surface on Mesa's CPU renderer, no GPU needed)
// or in a desktop window (SDL2). The device front end keeps its checks, counters, states and
// in-memory resources; this back end mirrors them into GL objects when a clear, draw or present
// needs them.
//
//   D3D9Host_SetBackEnd(D3D9BackEndKind::Headless);   // or HALVANE_RENDERER=headless
//   ... create the device, draw, Present ...
//   D3D9Picture frame;
//   D3D9Host_ReadLastFrame(device, &frame);          // the last presented frame, rows top first
//
// Choice: D3D9Host_SetBackEnd wins; else HALVANE_RENDERER ("recording", "headless", "windowed");
// else windowed when a display is named (DISPLAY or WAYLAND_DISPLAY), headless otherwise. A back end
// that cannot start (no EGL device, no window, a GL without clip control) says why on standard
// error, and the device records only, as before.
//
// Conventions kept from Direct3D 9: row 0 of every target is its top row (GL draws with an
// upper-left clip origin), depth runs from 0 to 1 in clip space, a pixel's centre sits on whole
// coordinates (vertex programs get a half-pixel shift), clockwise triangles face front.
//
// Shader programs: the words of a program's "CODE" section after its slot count are Direct3D 9
// shader-model 2/3 instruction tokens; MojoShader translates them, with the program's constant
// table, to GLSL when the program is created. A program it refuses is reported by name on standard
// error when created; the device keeps it for recording and the back end skips draws that use it
// (D3D9Host_SkippedDraws). Draws without a vertex and a pixel program are skipped likewise.
//
// Render targets: once the back end drew into a target, the GL copy is the true one; the device
// reads it back into memory before anything reads that memory (StretchRect, GetRenderTargetData,
// locks). Memory written by the front end (locks, copies, clears) is uploaded before the next use.
//
// HALVANE_SCREENSHOT=path.png: the device writes its last presented frame there when it is
// destroyed. In test builds every GL error is reported with the Direct3D call that caused it.
//
// Thread contract: GL work happens only on the thread that created the device; calls from other
// threads (the mesh loader creating and filling resources) change memory only, and objects they
// release are deleted on the device's thread later.
#pragma once

#include "host/d3d9/d3d9_states.h"
#include "host/d3d9/d3d9_types.h"
#include "host/d3d9/png_file.h"

#include <cstdint>
#include <memory>
#include <string>

class IDirect3DDevice9;
class IDirect3DSurface9;
class D3D9DeviceChild;
class D3D9ShaderBase;
struct D3DPRESENT_PARAMETERS;

enum class D3D9BackEndKind : std::uint8_t
{
    Recording, // counts and keeps, draws nothing
    Headless,  // GL through EGL without a surface
    Windowed,  // GL in an SDL2 window
};

// What devices created from now on use (overrides HALVANE_RENDERER). Reset to the environment's
// choice with D3D9Host_ClearBackEndChoice.
void D3D9Host_SetBackEnd(D3D9BackEndKind kind);
void D3D9Host_ClearBackEndChoice();
// Devices created from now on ignore the driver's S3TC extension and upload DXT textures decoded,
// as on a driver without it.
void D3D9Host_SetGLWithoutS3tc(bool without);
D3D9BackEndKind D3D9Host_BackEndChoice();
// The back end `device` actually runs (Recording after a fallback).
D3D9BackEndKind D3D9Host_DeviceBackEnd(IDirect3DDevice9* device);
// The last presented frame of a GL device; false for a recording device or before the first Present.
bool D3D9Host_ReadLastFrame(IDirect3DDevice9* device, D3D9Picture* frame);
// Draws the GL back end could not draw (programs it has no translation for), since the device was
// created.
std::uint64_t D3D9Host_SkippedDraws(IDirect3DDevice9* device);
// GL errors the back end met (each also reported on standard error with the Direct3D call), counted
// in test builds only.
std::uint64_t D3D9Host_GLErrors(IDirect3DDevice9* device);

// A draw as the device passes it on, after its checks passed.
struct D3D9GLDraw
{
    D3DPRIMITIVETYPE type;
    std::uint32_t primitiveCount;
    bool indexed;
    std::int32_t baseVertex;   // indexed draws from buffers
    std::uint32_t startVertex; // non-indexed draws from buffers
    std::uint32_t startIndex;  // indexed draws from buffers
    const void* userVertices;  // draws from user memory: stream 0
    std::uint32_t userStride;
    std::uint32_t userVertexCount; // vertices readable at userVertices
    const void* userIndices;
    D3DFORMAT userIndexFormat;
};

class D3D9GLBackEnd
{
public:
    // Null with `error` set when the back end cannot start.
    static std::unique_ptr<D3D9GLBackEnd> Create(D3D9BackEndKind kind, IDirect3DDevice9* device,
                                                 const D3DPRESENT_PARAMETERS& pp, std::string* error);
    ~D3D9GLBackEnd();
    D3D9GLBackEnd(const D3D9GLBackEnd&) = delete;
    D3D9GLBackEnd& operator=(const D3D9GLBackEnd&) = delete;

    D3D9BackEndKind Kind() const;
    // Translates a new program; false when MojoShader refuses it (the first refusals are reported
    // on standard error by name, the count of all of them when the device goes).
    bool TranslateShader(const D3D9ShaderBase* shader, bool vertex);
    // The object is being destroyed: its GL objects go (on the device's thread).
    void Forget(const D3D9DeviceChild* child);
    // Before the front end fills the bound targets: the same clear in GL. `fill` runs the front
    // end's own fill in between, so targets that were in step stay in step.
    template <typename Fill>
    void Clear(std::uint32_t count, const D3DRECT* rects, std::uint32_t flags, D3DCOLOR colour, float z,
               std::uint32_t stencil, Fill&& fill)
    {
        BeginClear(count, rects, flags, colour, z, stencil);
        fill();
        EndClear();
    }
    void Draw(const D3D9GLDraw& draw, const char* call);
    // The frame is finished: show it (window) and keep it as the last frame.
    void Present();
    // The DISCARD swap effect's fill of the back buffer with `colour` after a present.
    void AfterDiscardFill(D3DCOLOR colour);
    // Brings the memory of `surface` up to date with what GL drew into it.
    void PullToMemory(IDirect3DSurface9* surface);
    bool ReadLastFrame(D3D9Picture* frame);
    std::uint64_t SkippedDraws() const;
    std::uint64_t GLErrors() const;
    // Events of the window (closing it, keys); false once the window was closed.
    bool PumpWindow();

    // The back end's GL objects and context (gl_back_end.cpp).
    struct State;

private:
    explicit D3D9GLBackEnd(std::unique_ptr<State> state);
    void BeginClear(std::uint32_t count, const D3DRECT* rects, std::uint32_t flags, D3DCOLOR colour, float z,
                    std::uint32_t stencil);
    void EndClear();
    std::unique_ptr<State> s_;
};
