// The GL back end: its context (EGL without a surface, or an SDL2 window), the GL copies of the
// device's resources, the states and draws it replays, clears, presents and read-backs.
#include "host/d3d9/buffer.h"
#include "host/d3d9/device.h"
#include "host/d3d9/device_private.h"
#include "host/d3d9/format_info.h"
#include "host/d3d9/gl_back_end_private.h"
#include "host/d3d9/gl_window_input.h"
#include "host/d3d9/texture.h"
#include "host/d3d9/vertex_declaration.h"
#include "host/environment.h"
#include "host/window/window.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <thread>

namespace gl_back_end_cpp
{

std::mutex g_choiceLock;
bool g_withoutS3tc = false;
bool g_choiceSet = false;
D3D9BackEndKind g_choice = D3D9BackEndKind::Recording;

D3D9BackEndKind EnvironmentChoice()
{
    if (const char* text = std::getenv("HALVANE_RENDERER"); text && *text)
    {
        if (std::strcmp(text, "recording") == 0)
            return D3D9BackEndKind::Recording;
        if (std::strcmp(text, "headless") == 0)
            return D3D9BackEndKind::Headless;
        if (std::strcmp(text, "windowed") == 0)
            return D3D9BackEndKind::Windowed;
        std::fprintf(stderr, "d3d9: HALVANE_RENDERER=%s is not recording, headless or windowed; drawing headless\n",
                     text);
        return D3D9BackEndKind::Headless;
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland) ? D3D9BackEndKind::Windowed : D3D9BackEndKind::Headless;
}

D3D9GLFormat Format(D3DFORMAT format, bool s3tc, bool srgb)
{
    D3D9GLFormat f;
    auto set = [&f](GLenum internal, GLenum layout, GLenum type, std::uint32_t bytes)
    {
        f.internal = internal;
        f.format = layout;
        f.type = type;
        f.bytesPerTexel = bytes;
        f.decode = false;
    };
    auto swizzle = [&f](GLint r, GLint g, GLint b, GLint a)
    {
        f.swizzle[0] = r;
        f.swizzle[1] = g;
        f.swizzle[2] = b;
        f.swizzle[3] = a;
    };
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
        set(srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4);
        break;
    case D3DFMT_X8R8G8B8:
        set(srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4);
        swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        break;
    case D3DFMT_A8B8G8R8:
        set(srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4);
        break;
    case D3DFMT_X8B8G8R8:
        set(srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4);
        swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        break;
    case D3DFMT_R5G6B5:
        set(GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2);
        break;
    case D3DFMT_A1R5G5B5:
        set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2);
        break;
    case D3DFMT_X1R5G5B5:
        set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2);
        swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        break;
    case D3DFMT_A4R4G4B4:
        set(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2);
        break;
    case D3DFMT_X4R4G4B4:
        set(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2);
        swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        break;
    case D3DFMT_A2R10G10B10:
        set(GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, 4);
        break;
    case D3DFMT_A2B10G10R10:
        set(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 4);
        break;
    case D3DFMT_A8:
        set(GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1);
        swizzle(GL_ZERO, GL_ZERO, GL_ZERO, GL_RED);
        break;
    case D3DFMT_L8:
        set(GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1);
        swizzle(GL_RED, GL_RED, GL_RED, GL_ONE);
        break;
    case D3DFMT_A8L8:
        set(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2);
        swizzle(GL_RED, GL_RED, GL_RED, GL_GREEN);
        break;
    case D3DFMT_L16:
        set(GL_R16, GL_RED, GL_UNSIGNED_SHORT, 2);
        swizzle(GL_RED, GL_RED, GL_RED, GL_ONE);
        break;
    case D3DFMT_G16R16:
        set(GL_RG16, GL_RG, GL_UNSIGNED_SHORT, 4);
        swizzle(GL_RED, GL_GREEN, GL_ONE, GL_ONE);
        break;
    case D3DFMT_A16B16G16R16:
        set(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, 8);
        break;
    case D3DFMT_R16F:
        set(GL_R16F, GL_RED, GL_HALF_FLOAT, 2);
        swizzle(GL_RED, GL_ONE, GL_ONE, GL_ONE);
        break;
    case D3DFMT_G16R16F:
        set(GL_RG16F, GL_RG, GL_HALF_FLOAT, 4);
        swizzle(GL_RED, GL_GREEN, GL_ONE, GL_ONE);
        break;
    case D3DFMT_A16B16G16R16F:
        set(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8);
        break;
    case D3DFMT_R32F:
        set(GL_R32F, GL_RED, GL_FLOAT, 4);
        swizzle(GL_RED, GL_ONE, GL_ONE, GL_ONE);
        break;
    case D3DFMT_G32R32F:
        set(GL_RG32F, GL_RG, GL_FLOAT, 8);
        swizzle(GL_RED, GL_GREEN, GL_ONE, GL_ONE);
        break;
    case D3DFMT_A32B32G32R32F:
        set(GL_RGBA32F, GL_RGBA, GL_FLOAT, 16);
        break;
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        // Without the S3TC extension the front end's decoder turns blocks into texels.
        if (s3tc)
        {
            f.compressed = true;
            f.decode = false;
            f.internal = format == D3DFMT_DXT1                            ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                         : format == D3DFMT_DXT5 || format == D3DFMT_DXT4 ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
                                                                          : GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
        }
        break;
    default:
        if (D3D9Format_IsDepth(format))
        {
            set(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4);
            f.depth = true;
        }
        break;
    }
    return f;
}

GLenum CompareFunction(std::uint32_t f)
{
    static constexpr GLenum kTable[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                        GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f < 9 ? kTable[f] : GL_ALWAYS;
}

GLenum BlendFactor(std::uint32_t b)
{
    switch (b)
    {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR:
        return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
        return GL_ONE;
    }
}

// The two "both" factors set source and destination together.
void BlendPair(std::uint32_t src, std::uint32_t dst, GLenum* s, GLenum* d)
{
    if (src == D3DBLEND_BOTHSRCALPHA)
    {
        *s = GL_SRC_ALPHA;
        *d = GL_ONE_MINUS_SRC_ALPHA;
        return;
    }
    if (src == D3DBLEND_BOTHINVSRCALPHA)
    {
        *s = GL_ONE_MINUS_SRC_ALPHA;
        *d = GL_SRC_ALPHA;
        return;
    }
    *s = BlendFactor(src);
    *d = BlendFactor(dst);
}

GLenum BlendOp(std::uint32_t op)
{
    switch (op)
    {
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

GLenum StencilOp(std::uint32_t op)
{
    static constexpr GLenum kTable[] = {GL_KEEP, GL_KEEP,   GL_ZERO,      GL_REPLACE,  GL_INCR,
                                        GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return op < 9 ? kTable[op] : GL_KEEP;
}

GLenum AddressMode(std::uint32_t mode)
{
    switch (mode)
    {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE:
        return GL_MIRROR_CLAMP_TO_EDGE;
    default:
        return GL_REPEAT;
    }
}

GLenum PrimitiveMode(D3DPRIMITIVETYPE type)
{
    switch (type)
    {
    case D3DPT_POINTLIST:
        return GL_POINTS;
    case D3DPT_LINELIST:
        return GL_LINES;
    case D3DPT_LINESTRIP:
        return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN:
        return GL_TRIANGLE_FAN;
    default:
        return GL_TRIANGLES;
    }
}

struct AttributeLayout
{
    GLint size;
    GLenum type;
    GLboolean normalized;
};

AttributeLayout DeclLayout(std::uint32_t type)
{
    switch (type)
    {
    case D3DDECLTYPE_FLOAT1:
        return {1, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT2:
        return {2, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT3:
        return {3, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_D3DCOLOR:
        return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE}; // bytes B, G, R, A
    case D3DDECLTYPE_UBYTE4:
        return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case D3DDECLTYPE_UBYTE4N:
        return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case D3DDECLTYPE_SHORT2:
        return {2, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_SHORT4:
        return {4, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_SHORT2N:
        return {2, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_SHORT4N:
        return {4, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_USHORT2N:
        return {2, GL_UNSIGNED_SHORT, GL_TRUE};
    case D3DDECLTYPE_USHORT4N:
        return {4, GL_UNSIGNED_SHORT, GL_TRUE};
    case D3DDECLTYPE_UDEC3:
        return {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE};
    case D3DDECLTYPE_DEC3N:
        return {4, GL_INT_2_10_10_10_REV, GL_TRUE};
    case D3DDECLTYPE_FLOAT16_2:
        return {2, GL_HALF_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT16_4:
        return {4, GL_HALF_FLOAT, GL_FALSE};
    default:
        return {4, GL_FLOAT, GL_FALSE};
    }
}

// The elements an FVF code stands for, on stream 0.
std::vector<D3DVERTEXELEMENT9> FvfElements(std::uint32_t fvf)
{
    std::vector<D3DVERTEXELEMENT9> out;
    std::uint16_t offset = 0;
    auto add = [&out, &offset](std::uint8_t type, std::uint8_t usage, std::uint8_t index)
    {
        out.push_back({0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index});
        offset = static_cast<std::uint16_t>(offset + D3DDeclTypeSize(type));
    };
    const std::uint32_t position = fvf & 0x00E;
    if (position == D3DFVF_XYZ)
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
    else if (position == D3DFVF_XYZRHW)
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0);
    if (fvf & D3DFVF_NORMAL)
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    if (fvf & 0x020)
        add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
    if (fvf & D3DFVF_DIFFUSE)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    if (fvf & 0x080)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    const std::uint32_t sets = (fvf >> 8) & 0xF;
    static constexpr std::uint8_t kSizeType[] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4,
                                                 D3DDECLTYPE_FLOAT1};
    for (std::uint32_t i = 0; i < sets && i < 8; ++i)
        add(kSizeType[(fvf >> (16 + 2 * i)) & 3], D3DDECLUSAGE_TEXCOORD, static_cast<std::uint8_t>(i));
    return out;
}

float FloatBits(std::uint32_t v)
{
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

void Colour(D3DCOLOR c, float out[4])
{
    out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(c & 0xFF) / 255.0f;
    out[3] = static_cast<float>(c >> 24) / 255.0f;
}

} // namespace gl_back_end_cpp

struct D3D9GLBackEnd::State
{
    D3D9BackEndKind kind = D3D9BackEndKind::Headless;
    IDirect3DDevice9* device = nullptr;
    std::thread::id thread = std::this_thread::get_id();
    // Headless context.
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    // Windowed context.
    SDL_Window* window = nullptr;
    SDL_GLContext windowContext = nullptr;
    std::unique_ptr<D3D9GLWindowInput> windowInput;
    bool windowOpen = true;

    bool s3tc = false;
    GLint maxTextureSize = 0;
    GLint max3dTextureSize = 0;
    GLuint blackTexture = 0; // what a texture GL cannot hold samples as
    // 8-bit colour and DXT images are kept in sRGB formats whose decoding each sampler turns on or
    // off, and targets encode on write only while the sRGB write state is on: both as Direct3D.
    bool srgb = false;
    GLuint vertexArray = 0;
    GLuint framebuffer = 0;
    GLuint readFramebuffer = 0;
    GLuint streamVertices = 0;
    GLuint streamIndices = 0;
    GLuint samplers[kD3DPixelSamplers + kD3DVertexSamplers] = {};
    std::uint32_t samplerApplied[kD3DPixelSamplers + kD3DVertexSamplers][kD3DSamplerStateTypes] = {};
    bool samplerValid[kD3DPixelSamplers + kD3DVertexSamplers] = {};

    std::unordered_map<const void*, D3D9GLImage> images; // textures and free-standing surfaces
    std::unordered_map<const void*, D3D9GLBuffer> buffers;
    std::unordered_map<const void*, D3D9GLShader> shaders;
    std::uint64_t refusedShaders = 0;
    std::map<std::pair<const void*, const void*>, D3D9GLProgram> programs;
    std::vector<GLuint> deadTextures;
    std::vector<GLuint> deadBuffers;
    std::vector<GLuint> deadPrograms;

    // What the framebuffer has attached (GL texture name, level, face target) and what states GL holds.
    GLuint attachedColour[4] = {};
    GLint attachedLevel[4] = {};
    GLenum attachedTarget[4] = {};
    GLuint attachedDepth = 0;
    std::uint32_t applied[kD3DRenderStateCount] = {};
    bool statesValid = false;
    GLuint boundProgram = 0;
    // The program of the last draw's pair, found again without a search.
    const void* lastVertex = nullptr;
    const void* lastPixel = nullptr;
    D3D9GLProgram* lastProgram = nullptr;

    // The targets the framebuffer holds, so an unchanged set costs no GL call.
    struct TargetSlot
    {
        IDirect3DSurface9* surface = nullptr;
        D3D9GLImage* image = nullptr;
        std::uint32_t sub = 0;
        GLenum faceTarget = GL_TEXTURE_2D;
        GLint level = 0;
    };
    TargetSlot targets[5]; // four colour targets, then depth-stencil
    bool targetsValid = false;
    bool framebufferComplete = false;
    // Viewport, scissor and vertex inputs as GL holds them.
    D3DVIEWPORT9 appliedViewport{};
    bool viewportValid = false;
    RECT appliedScissor{};
    bool scissorValid = false;
    struct InputKey
    {
        GLuint program;
        const void* declaration;
        std::uint32_t fvf;
        const void* buffers[kD3DMaxStreams];
        std::uint32_t offsets[kD3DMaxStreams];
        std::uint32_t strides[kD3DMaxStreams];
        std::uint32_t frequencies[kD3DMaxStreams];
    };
    InputKey appliedInputs{};
    bool inputsValid = false;
    // Texture units: 0-15 pixel samplers, 16-19 vertex samplers, 31 for uploads and read-backs.
    static constexpr GLuint kWorkUnit = 31;
    GLuint activeUnit = 0;
    GLuint unitTexture[kD3DPixelSamplers + kD3DVertexSamplers] = {};
    GLenum unitTarget[kD3DPixelSamplers + kD3DVertexSamplers] = {};
    std::vector<float> scratchFloats;
    std::vector<GLint> scratchInts;

    void ActiveUnit(GLuint unit)
    {
        if (unit != activeUnit)
            glActiveTexture(GL_TEXTURE0 + unit);
        activeUnit = unit;
    }
    void WorkBind(GLenum target, GLuint name)
    {
        ActiveUnit(kWorkUnit);
        glBindTexture(target, name);
    }

    // The last presented frame.
    GLuint frameTexture = 0;
    GLuint frameFramebuffer = 0;
    std::uint32_t frameWidth = 0;
    std::uint32_t frameHeight = 0;
    bool framePresented = false;
    bool frameOpaque = true;
    // The frame presented as a run bounded by HALVANE_FRAMES reached its bound: the picture the run
    // was made to show, before the shutdown's own frames (the scene already gone) replace it.
    D3D9Picture boundFrame;
    bool boundFrameKept = false;

    std::uint64_t skippedDraws = 0;
    std::uint64_t glErrors = 0;
    bool warnedThread = false;
    bool warnedFixedFunction = false;

    bool OnGLThread()
    {
        if (std::this_thread::get_id() == thread)
            return true;
        if (!warnedThread)
            std::fprintf(stderr, "d3d9: GL work asked for on a thread that is not the device's; skipped\n");
        warnedThread = true;
        return false;
    }
    void Check(const char* call)
    {
#ifdef HALVANE_GL_CHECKS
        for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
        {
            ++glErrors;
            std::fprintf(stderr, "d3d9: GL error 0x%04x after %s\n", e, call);
        }
#else
        (void)call;
#endif
    }
    void DeleteDead()
    {
        if (!deadTextures.empty())
            glDeleteTextures(static_cast<GLsizei>(deadTextures.size()), deadTextures.data());
        if (!deadBuffers.empty())
            glDeleteBuffers(static_cast<GLsizei>(deadBuffers.size()), deadBuffers.data());
        for (GLuint p : deadPrograms)
            glDeleteProgram(p);
        if (!deadTextures.empty())
        {
            // A deleted texture leaves the framebuffer and its units; forget what they held.
            std::fill(std::begin(attachedColour), std::end(attachedColour), 0u);
            attachedDepth = 0;
            targetsValid = false;
            std::fill(std::begin(unitTexture), std::end(unitTexture), 0u);
        }
        if (!deadBuffers.empty())
            inputsValid = false;
        deadTextures.clear();
        deadBuffers.clear();
        deadPrograms.clear();
    }

    D3D9GLImage& ImageFor(const void* key, D3DRESOURCETYPE type, D3DFORMAT format, std::uint32_t levels,
                          std::uint32_t faces);
    // The image and sub-image of a surface (a texture level or a free-standing surface).
    D3D9GLImage* SurfaceImage(IDirect3DSurface9* surface, std::uint32_t* sub, GLenum* faceTarget, GLint* level);
    D3D9GLImage* TextureImage(IDirect3DBaseTexture9* texture);
    void Allocate(D3D9GLImage& image, IDirect3DBaseTexture9* texture, IDirect3DSurface9* surface);
    void UploadSub(D3D9GLImage& image, GLenum faceTarget, GLint level, D3D9PixelStore& store, std::uint32_t sub);
    void SyncTexture(IDirect3DBaseTexture9* texture);
    void SyncSurface(IDirect3DSurface9* surface);
    void Pull(IDirect3DSurface9* surface);
    bool BindTargets(const char* call);
    void MarkTargetsDrawn();
    void ApplyStates();
    void ApplySampler(std::uint32_t unit, int slot);
    GLuint BufferFor(D3D9BufferBase* buffer, GLenum target);
    D3D9GLProgram* ProgramFor(const D3D9ShaderBase* vs, const D3D9ShaderBase* ps);
    void UploadConstants(D3D9GLProgram& program, const D3D9GLShader& shader, int stage);
};

D3D9GLImage& D3D9GLBackEnd::State::ImageFor(const void* key, D3DRESOURCETYPE type, D3DFORMAT format,
                                            std::uint32_t levels, std::uint32_t faces)
{
    auto found = images.find(key);
    if (found != images.end())
        return found->second;
    D3D9GLImage& image = images[key];
    glGenTextures(1, &image.name);
    image.target = type == D3DRTYPE_CUBETEXTURE     ? GL_TEXTURE_CUBE_MAP
                   : type == D3DRTYPE_VOLUMETEXTURE ? GL_TEXTURE_3D
                                                    : GL_TEXTURE_2D;
    image.format = gl_back_end_cpp::Format(format, s3tc, srgb);
    image.levels = levels;
    image.faces = faces;
    image.uploaded.assign(static_cast<std::size_t>(levels) * faces, 0);
    image.glNewer.assign(static_cast<std::size_t>(levels) * faces, 0);
    return image;
}

D3D9GLImage* D3D9GLBackEnd::State::TextureImage(IDirect3DBaseTexture9* texture)
{
    D3D9GLImage& image =
        ImageFor(texture, texture->GetType(), texture->Format(), texture->GetLevelCount(), texture->FaceCount());
    if (!image.allocated)
        Allocate(image, texture, nullptr);
    return &image;
}

D3D9GLImage* D3D9GLBackEnd::State::SurfaceImage(IDirect3DSurface9* surface, std::uint32_t* sub, GLenum* faceTarget,
                                                GLint* level)
{
    const D3D9SurfaceParams& p = surface->Params();
    if (p.kind == D3D9SurfaceKind::TextureLevel && p.container)
    {
        D3D9GLImage* image = TextureImage(p.container);
        *sub = p.face * image->levels + p.level;
        *faceTarget = image->target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + p.face : GL_TEXTURE_2D;
        *level = static_cast<GLint>(p.level);
        return image;
    }
    D3D9GLImage& image = ImageFor(surface, D3DRTYPE_SURFACE, p.format, 1, 1);
    if (!image.allocated)
        Allocate(image, nullptr, surface);
    *sub = 0;
    *faceTarget = GL_TEXTURE_2D;
    *level = 0;
    return &image;
}

// Storage for every level, so the texture is complete and can be attached before any upload.
void D3D9GLBackEnd::State::Allocate(D3D9GLImage& image, IDirect3DBaseTexture9* texture, IDirect3DSurface9* surface)
{
    image.allocated = true;
    // A texture GL cannot hold stays without storage: it samples as black and says so once.
    const D3D9PixelStore& top = surface                       ? surface->Store()
                                : texture->LevelSurface(0, 0) ? texture->LevelSurface(0, 0)->Store()
                                                              : texture->LevelVolume(0)->Store();
    const GLint largest = image.target == GL_TEXTURE_3D ? max3dTextureSize : maxTextureSize;
    if (static_cast<GLint>(std::max({top.Width(), top.Height(), top.Depth()})) > largest)
    {
        std::fprintf(stderr, "d3d9: a %ux%ux%u texture is larger than GL holds (%d); it is drawn black\n", top.Width(),
                     top.Height(), top.Depth(), largest);
        image.tooLarge = true;
        return;
    }
    WorkBind(image.target, image.name);
    const D3D9GLFormat& f = image.format;
    const GLenum internal = f.decode ? GL_RGBA32F : f.internal;
    for (std::uint32_t face = 0; face < image.faces; ++face)
        for (std::uint32_t level = 0; level < image.levels; ++level)
        {
            const D3D9PixelStore* store = nullptr;
            if (surface)
                store = &surface->Store();
            else if (IDirect3DSurface9* s = texture->LevelSurface(face, level))
                store = &s->Store();
            else if (IDirect3DVolume9* v = texture->LevelVolume(level))
                store = &v->Store();
            if (!store)
                continue;
            const GLsizei w = static_cast<GLsizei>(store->Width());
            const GLsizei h = static_cast<GLsizei>(store->Height());
            const GLint l = static_cast<GLint>(level);
            const GLenum target =
                image.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : image.target;
            if (f.compressed)
                continue; // compressed levels get their storage with their first upload
            if (image.target == GL_TEXTURE_3D)
                glTexImage3D(target, l, static_cast<GLint>(internal), w, h, static_cast<GLsizei>(store->Depth()), 0,
                             f.decode ? GL_RGBA : f.format, f.decode ? GL_FLOAT : f.type, nullptr);
            else
                glTexImage2D(target, l, static_cast<GLint>(internal), w, h, 0, f.decode ? GL_RGBA : f.format,
                             f.decode ? GL_FLOAT : f.type, nullptr);
        }
    glTexParameteri(image.target, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(image.target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(image.levels - 1));
    if (!f.depth)
        glTexParameteriv(image.target, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
    glTexParameteri(image.target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(image.target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void D3D9GLBackEnd::State::UploadSub(D3D9GLImage& image, GLenum faceTarget, GLint level, D3D9PixelStore& store,
                                     std::uint32_t sub)
{
    // Only const reads of the store here: a write access would count as a change.
    const D3D9PixelStore& source = store;
    image.uploaded[sub] = source.Revision();
    image.glNewer[sub] = 0;
    const D3D9GLFormat& f = image.format;
    if (f.depth || image.tooLarge || !source.Bits())
        return;
    const GLsizei w = static_cast<GLsizei>(store.Width());
    const GLsizei h = static_cast<GLsizei>(store.Height());
    const GLsizei d = static_cast<GLsizei>(store.Depth());
    WorkBind(image.target, image.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (f.decode)
    {
        std::vector<D3D9Texel> texels(static_cast<std::size_t>(w) * h * d);
        const D3DBOX all{0, 0, store.Width(), store.Height(), 0, store.Depth()};
        if (!store.ReadTexels(all, texels.data()))
            std::fill(texels.begin(), texels.end(), D3D9Texel{0, 0, 0, 1});
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        if (image.target == GL_TEXTURE_3D)
            glTexSubImage3D(faceTarget, level, 0, 0, 0, w, h, d, GL_RGBA, GL_FLOAT, texels.data());
        else
            glTexSubImage2D(faceTarget, level, 0, 0, w, h, GL_RGBA, GL_FLOAT, texels.data());
    }
    else if (f.compressed)
    {
        // Block rows at the store's pitch, packed tight for GL.
        const std::uint32_t rowBytes = store.RowBytes();
        std::vector<std::uint8_t> packed(static_cast<std::size_t>(rowBytes) * store.RowCount());
        const std::uint8_t* bits = source.Bits();
        for (std::uint32_t r = 0; r < store.RowCount(); ++r)
            std::memcpy(packed.data() + static_cast<std::size_t>(r) * rowBytes,
                        bits + static_cast<std::size_t>(r) * store.RowPitch(), rowBytes);
        glCompressedTexImage2D(faceTarget, level, f.internal, w, h, 0, static_cast<GLsizei>(packed.size()),
                               packed.data());
    }
    else
    {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(store.RowPitch() / f.bytesPerTexel));
        const std::uint8_t* bits = source.Bits();
        if (image.target == GL_TEXTURE_3D)
        {
            glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, static_cast<GLint>(store.SlicePitch() / store.RowPitch()));
            glTexSubImage3D(faceTarget, level, 0, 0, 0, w, h, d, f.format, f.type, bits);
            glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
        }
        else
            glTexSubImage2D(faceTarget, level, 0, 0, w, h, f.format, f.type, bits);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
}

void D3D9GLBackEnd::State::SyncTexture(IDirect3DBaseTexture9* texture)
{
    D3D9GLImage* image = TextureImage(texture);
    bool changed = false;
    for (std::uint32_t face = 0; face < image->faces; ++face)
        for (std::uint32_t level = 0; level < image->levels; ++level)
        {
            const std::uint32_t sub = face * image->levels + level;
            D3D9PixelStore* store = nullptr;
            if (IDirect3DSurface9* s = texture->LevelSurface(face, level))
                store = &s->Store();
            else if (IDirect3DVolume9* v = texture->LevelVolume(level))
                store = &v->Store();
            if (!store || image->glNewer[sub] || image->uploaded[sub] == store->Revision())
                continue;
            const GLenum target =
                image->target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : image->target;
            UploadSub(*image, target, static_cast<GLint>(level), *store, sub);
            changed = true;
        }
    if (changed && texture->AutoGenMipMap())
    {
        // The card makes the lower levels of an automatic-mip texture.
        WorkBind(image->target, image->name);
        const D3D9PixelStore& top = texture->LevelSurface(0, 0)->Store();
        glTexParameteri(image->target, GL_TEXTURE_MAX_LEVEL,
                        static_cast<GLint>(D3D9_FullMipCount(std::max(top.Width(), top.Height())) - 1));
        glGenerateMipmap(image->target);
    }
}

void D3D9GLBackEnd::State::SyncSurface(IDirect3DSurface9* surface)
{
    std::uint32_t sub = 0;
    GLenum faceTarget = GL_TEXTURE_2D;
    GLint level = 0;
    D3D9GLImage* image = SurfaceImage(surface, &sub, &faceTarget, &level);
    D3D9PixelStore& store = surface->Store();
    if (!image->glNewer[sub] && image->uploaded[sub] != store.Revision())
        UploadSub(*image, faceTarget, level, store, sub);
}

void D3D9GLBackEnd::State::Pull(IDirect3DSurface9* surface)
{
    const D3D9SurfaceParams& p = surface->Params();
    const void* key = p.kind == D3D9SurfaceKind::TextureLevel ? static_cast<const void*>(p.container) : surface;
    auto found = images.find(key);
    if (found == images.end())
        return;
    D3D9GLImage& image = found->second;
    const std::uint32_t sub = p.kind == D3D9SurfaceKind::TextureLevel ? p.face * image.levels + p.level : 0;
    if (sub >= image.glNewer.size() || !image.glNewer[sub] || image.format.depth || image.format.compressed)
        return;
    if (!OnGLThread())
        return;
    D3D9PixelStore& store = surface->Store();
    const GLenum target = image.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + p.face : image.target;
    const GLint level = p.kind == D3D9SurfaceKind::TextureLevel ? static_cast<GLint>(p.level) : 0;
    WorkBind(image.target, image.name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (image.format.decode)
    {
        std::vector<D3D9Texel> texels(static_cast<std::size_t>(store.Width()) * store.Height() * store.Depth());
        glGetTexImage(target, level, GL_RGBA, GL_FLOAT, texels.data());
        const D3DBOX all{0, 0, store.Width(), store.Height(), 0, store.Depth()};
        store.WriteTexels(all, texels.data());
    }
    else
    {
        glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(store.RowPitch() / image.format.bytesPerTexel));
        glGetTexImage(target, level, image.format.format, image.format.type, store.Bits());
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    }
    image.glNewer[sub] = 0;
    image.uploaded[sub] = store.Revision();
}

bool D3D9GLBackEnd::State::BindTargets(const char* call)
{
    IDirect3DDevice9& d = *device;
    bool same = targetsValid && targets[4].surface == d.depthStencil_;
    for (int i = 0; i < 4 && same; ++i)
        same = targets[i].surface == d.renderTargets_[i];
    if (same)
    {
        // Memory the front end wrote since (a lock, a copy) goes up before the draw.
        for (int i = 0; i < 4; ++i)
        {
            TargetSlot& t = targets[i];
            if (t.image && !t.image->glNewer[t.sub] && t.image->uploaded[t.sub] != t.surface->Store().Revision())
                UploadSub(*t.image, t.faceTarget, t.level, t.surface->Store(), t.sub);
        }
        return framebufferComplete;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    GLenum drawBuffers[4] = {GL_NONE, GL_NONE, GL_NONE, GL_NONE};
    for (int i = 0; i < 5; ++i)
    {
        TargetSlot& t = targets[i];
        t = {};
        t.surface = i < 4 ? d.renderTargets_[i] : d.depthStencil_;
        if (t.surface)
        {
            if (i < 4)
                SyncSurface(t.surface);
            t.image = SurfaceImage(t.surface, &t.sub, &t.faceTarget, &t.level);
        }
    }
    for (int i = 0; i < 4; ++i)
    {
        const TargetSlot& t = targets[i];
        const GLuint name = t.image ? t.image->name : 0;
        if (t.image)
            drawBuffers[i] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
        if (name != attachedColour[i] || t.level != attachedLevel[i] || t.faceTarget != attachedTarget[i])
        {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i), t.faceTarget, name,
                                   t.level);
            attachedColour[i] = name;
            attachedLevel[i] = t.level;
            attachedTarget[i] = t.faceTarget;
        }
    }
    glDrawBuffers(4, drawBuffers);
    const GLuint depth = targets[4].image && targets[4].image->format.depth ? targets[4].image->name : 0;
    if (depth != attachedDepth)
    {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
        attachedDepth = depth;
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    framebufferComplete = status == GL_FRAMEBUFFER_COMPLETE;
    targetsValid = true;
    if (!framebufferComplete)
        std::fprintf(stderr, "d3d9: %s: the bound targets make no complete GL framebuffer (0x%04x)\n", call, status);
    return framebufferComplete;
}

void D3D9GLBackEnd::State::MarkTargetsDrawn()
{
    for (const TargetSlot& t : targets)
        if (t.image)
            t.image->glNewer[t.sub] = 1;
}

void D3D9GLBackEnd::State::ApplyStates()
{
    using namespace gl_back_end_cpp;
    const std::uint32_t* rs = device->renderStates_;
    auto changed = [this, rs](std::initializer_list<std::uint32_t> states)
    {
        if (!statesValid)
            return true;
        for (std::uint32_t s : states)
            if (applied[s] != rs[s])
                return true;
        return false;
    };
    if (changed({D3DRS_ZENABLE, D3DRS_ZWRITEENABLE, D3DRS_ZFUNC}))
    {
        if (rs[D3DRS_ZENABLE] != D3DZB_FALSE)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
        glDepthFunc(CompareFunction(rs[D3DRS_ZFUNC]));
    }
    if (changed({D3DRS_CULLMODE}))
    {
        // Clockwise triangles face front, as Direct3D has them.
        if (rs[D3DRS_CULLMODE] == D3DCULL_NONE)
            glDisable(GL_CULL_FACE);
        else
        {
            glEnable(GL_CULL_FACE);
            glCullFace(rs[D3DRS_CULLMODE] == D3DCULL_CCW ? GL_BACK : GL_FRONT);
        }
    }
    if (changed({D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_BLENDOP, D3DRS_SEPARATEALPHABLENDENABLE,
                 D3DRS_SRCBLENDALPHA, D3DRS_DESTBLENDALPHA, D3DRS_BLENDOPALPHA, D3DRS_BLENDFACTOR}))
    {
        if (rs[D3DRS_ALPHABLENDENABLE])
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        GLenum src = GL_ONE;
        GLenum dst = GL_ZERO;
        BlendPair(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], &src, &dst);
        GLenum srcAlpha = src;
        GLenum dstAlpha = dst;
        GLenum opAlpha = BlendOp(rs[D3DRS_BLENDOP]);
        if (rs[D3DRS_SEPARATEALPHABLENDENABLE])
        {
            BlendPair(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], &srcAlpha, &dstAlpha);
            opAlpha = BlendOp(rs[D3DRS_BLENDOPALPHA]);
        }
        glBlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
        glBlendEquationSeparate(BlendOp(rs[D3DRS_BLENDOP]), opAlpha);
        float factor[4];
        Colour(rs[D3DRS_BLENDFACTOR], factor);
        glBlendColor(factor[0], factor[1], factor[2], factor[3]);
    }
    if (changed({D3DRS_ALPHATESTENABLE, D3DRS_ALPHAFUNC, D3DRS_ALPHAREF}))
    {
        if (rs[D3DRS_ALPHATESTENABLE])
            glEnable(GL_ALPHA_TEST);
        else
            glDisable(GL_ALPHA_TEST);
        glAlphaFunc(CompareFunction(rs[D3DRS_ALPHAFUNC]), static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
    }
    if (changed({D3DRS_STENCILENABLE, D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS, D3DRS_STENCILFUNC,
                 D3DRS_STENCILREF, D3DRS_STENCILMASK, D3DRS_STENCILWRITEMASK, D3DRS_TWOSIDEDSTENCILMODE,
                 D3DRS_CCW_STENCILFAIL, D3DRS_CCW_STENCILZFAIL, D3DRS_CCW_STENCILPASS, D3DRS_CCW_STENCILFUNC}))
    {
        if (rs[D3DRS_STENCILENABLE])
            glEnable(GL_STENCIL_TEST);
        else
            glDisable(GL_STENCIL_TEST);
        const GLint ref = static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF);
        const GLuint mask = rs[D3DRS_STENCILMASK] & 0xFF;
        const bool twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
        glStencilFuncSeparate(GL_FRONT, CompareFunction(rs[D3DRS_STENCILFUNC]), ref, mask);
        glStencilOpSeparate(GL_FRONT, StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                            StencilOp(rs[D3DRS_STENCILPASS]));
        const std::uint32_t backFunc = twoSided ? rs[D3DRS_CCW_STENCILFUNC] : rs[D3DRS_STENCILFUNC];
        glStencilFuncSeparate(GL_BACK, CompareFunction(backFunc), ref, mask);
        glStencilOpSeparate(GL_BACK, StencilOp(twoSided ? rs[D3DRS_CCW_STENCILFAIL] : rs[D3DRS_STENCILFAIL]),
                            StencilOp(twoSided ? rs[D3DRS_CCW_STENCILZFAIL] : rs[D3DRS_STENCILZFAIL]),
                            StencilOp(twoSided ? rs[D3DRS_CCW_STENCILPASS] : rs[D3DRS_STENCILPASS]));
        glStencilMask(rs[D3DRS_STENCILWRITEMASK] & 0xFF);
    }
    if (changed({D3DRS_COLORWRITEENABLE, D3DRS_COLORWRITEENABLE1, D3DRS_COLORWRITEENABLE2, D3DRS_COLORWRITEENABLE3}))
    {
        static constexpr D3DRENDERSTATETYPE kMasks[] = {D3DRS_COLORWRITEENABLE, D3DRS_COLORWRITEENABLE1,
                                                        D3DRS_COLORWRITEENABLE2, D3DRS_COLORWRITEENABLE3};
        for (GLuint i = 0; i < 4; ++i)
        {
            const std::uint32_t m = rs[kMasks[i]];
            glColorMaski(i, (m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0);
        }
    }
    if (srgb && changed({D3DRS_SRGBWRITEENABLE}))
    {
        if (rs[D3DRS_SRGBWRITEENABLE])
            glEnable(GL_FRAMEBUFFER_SRGB);
        else
            glDisable(GL_FRAMEBUFFER_SRGB);
    }
    if (changed({D3DRS_SCISSORTESTENABLE}))
    {
        if (rs[D3DRS_SCISSORTESTENABLE])
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
    }
    if (changed({D3DRS_FILLMODE}))
        glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                                         : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                                                   : GL_FILL);
    if (changed({D3DRS_DEPTHBIAS, D3DRS_SLOPESCALEDEPTHBIAS}))
    {
        // The bias is in depth-buffer units of a 24-bit buffer.
        const float bias = FloatBits(rs[D3DRS_DEPTHBIAS]);
        const float slope = FloatBits(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
        if (bias != 0.0f || slope != 0.0f)
        {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(slope, bias * 16777215.0f);
        }
        else
            glDisable(GL_POLYGON_OFFSET_FILL);
    }
    std::memcpy(applied, rs, sizeof applied);
    statesValid = true;
}

void D3D9GLBackEnd::State::ApplySampler(std::uint32_t unit, int slot)
{
    using namespace gl_back_end_cpp;
    const std::uint32_t* ss = device->samplerStates_[slot];
    if (samplerValid[unit] && std::memcmp(samplerApplied[unit], ss, sizeof samplerApplied[unit]) == 0)
        return;
    const GLuint sampler = samplers[unit];
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(ss[D3DSAMP_ADDRESSU])));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(ss[D3DSAMP_ADDRESSV])));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(AddressMode(ss[D3DSAMP_ADDRESSW])));
    float border[4];
    Colour(ss[D3DSAMP_BORDERCOLOR], border);
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    const bool magPoint = ss[D3DSAMP_MAGFILTER] == D3DTEXF_POINT || ss[D3DSAMP_MAGFILTER] == D3DTEXF_NONE;
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magPoint ? GL_NEAREST : GL_LINEAR);
    const bool minPoint = ss[D3DSAMP_MINFILTER] == D3DTEXF_POINT || ss[D3DSAMP_MINFILTER] == D3DTEXF_NONE;
    GLenum minFilter = minPoint ? GL_NEAREST : GL_LINEAR;
    if (ss[D3DSAMP_MIPFILTER] == D3DTEXF_POINT)
        minFilter = minPoint ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST;
    else if (ss[D3DSAMP_MIPFILTER] != D3DTEXF_NONE)
        minFilter = minPoint ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_LINEAR;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(ss[D3DSAMP_MAXMIPLEVEL]));
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, FloatBits(ss[D3DSAMP_MIPMAPLODBIAS]));
    const bool anisotropic =
        ss[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC || ss[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC;
    glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        anisotropic ? static_cast<float>(std::clamp<std::uint32_t>(ss[D3DSAMP_MAXANISOTROPY], 1, 16))
                                    : 1.0f);
    if (srgb)
        glSamplerParameteri(sampler, GL_TEXTURE_SRGB_DECODE_EXT,
                            ss[D3DSAMP_SRGBTEXTURE] ? GL_DECODE_EXT : GL_SKIP_DECODE_EXT);
    std::memcpy(samplerApplied[unit], ss, sizeof samplerApplied[unit]);
    samplerValid[unit] = true;
}

GLuint D3D9GLBackEnd::State::BufferFor(D3D9BufferBase* buffer, GLenum target)
{
    D3D9GLBuffer& b = buffers[buffer];
    if (!b.name)
        glGenBuffers(1, &b.name);
    glBindBuffer(target, b.name);
    if (b.uploaded != buffer->Revision())
    {
        glBufferData(target, buffer->Length(), buffer->Bytes(), GL_DYNAMIC_DRAW);
        b.uploaded = buffer->Revision();
    }
    return b.name;
}

D3D9GLProgram* D3D9GLBackEnd::State::ProgramFor(const D3D9ShaderBase* vs, const D3D9ShaderBase* ps)
{
    if (lastProgram && lastVertex == vs && lastPixel == ps)
        return lastProgram;
    lastProgram = nullptr;
    auto found = programs.find({vs, ps});
    if (found != programs.end())
    {
        if (found->second.failed)
            return nullptr;
        lastVertex = vs;
        lastPixel = ps;
        lastProgram = &found->second;
        return lastProgram;
    }
    D3D9GLProgram& program = programs[{vs, ps}];
    std::string error;
    if (!D3D9GLProgram_Link(shaders.at(vs), shaders.at(ps), &program, &error))
    {
        program.failed = true;
        std::fprintf(stderr, "d3d9: %s\n", error.c_str());
        return nullptr;
    }
    boundProgram = program.name;
    return &program;
}

void D3D9GLBackEnd::State::UploadConstants(D3D9GLProgram& program, const D3D9GLShader& shader, int stage)
{
    IDirect3DDevice9& d = *device;
    const float(*floats)[4] = stage == 0 ? d.vsFloat_ : d.psFloat_;
    const std::uint32_t floatLimit = stage == 0 ? kD3DVertexFloatConstants : kD3DPixelFloatConstants;
    if (program.floatLocation[stage] >= 0 && shader.floats.elements > 0)
    {
        std::vector<float>& gathered = scratchFloats;
        gathered.clear();
        for (const auto& [first, count] : shader.floats.runs)
            for (std::uint32_t r = first; r < first + count; ++r)
                for (int c = 0; c < 4; ++c)
                    gathered.push_back(r < floatLimit ? floats[r][c] : 0.0f);
        if (gathered != program.lastFloats[stage])
        {
            glUniform4fv(program.floatLocation[stage], static_cast<GLsizei>(shader.floats.elements), gathered.data());
            program.lastFloats[stage] = gathered;
        }
    }
    const std::int32_t(*ints)[4] = stage == 0 ? d.vsInt_ : d.psInt_;
    if (program.intLocation[stage] >= 0 && shader.ints.elements > 0)
    {
        std::vector<GLint>& gathered = scratchInts;
        gathered.clear();
        for (const auto& [first, count] : shader.ints.runs)
            for (std::uint32_t r = first; r < first + count; ++r)
                for (int c = 0; c < 4; ++c)
                    gathered.push_back(r < kD3DIntConstants ? ints[r][c] : 0);
        if (gathered != program.lastInts[stage])
        {
            glUniform4iv(program.intLocation[stage], static_cast<GLsizei>(shader.ints.elements), gathered.data());
            program.lastInts[stage] = gathered;
        }
    }
    const std::int32_t* bools = stage == 0 ? d.vsBool_ : d.psBool_;
    if (program.boolLocation[stage] >= 0 && shader.bools.elements > 0)
    {
        std::vector<GLint>& gathered = scratchInts;
        gathered.clear();
        for (const auto& [first, count] : shader.bools.runs)
            for (std::uint32_t r = first; r < first + count; ++r)
                gathered.push_back(r < kD3DBoolConstants && bools[r] ? 1 : 0);
        if (gathered != program.lastBools[stage])
        {
            glUniform1iv(program.boolLocation[stage], static_cast<GLsizei>(shader.bools.elements), gathered.data());
            program.lastBools[stage] = gathered;
        }
    }
}

// ---- creation and lifetime ----

D3D9GLBackEnd::D3D9GLBackEnd(std::unique_ptr<State> state) : s_(std::move(state)) {}

namespace gl_back_end_cpp
{

bool StartHeadless(D3D9GLBackEnd::State& s, std::string* error);
bool StartWindowed(D3D9GLBackEnd::State& s, const D3DPRESENT_PARAMETERS& pp, std::string* error);

} // namespace gl_back_end_cpp

std::unique_ptr<D3D9GLBackEnd> D3D9GLBackEnd::Create(D3D9BackEndKind kind, IDirect3DDevice9* device,
                                                     const D3DPRESENT_PARAMETERS& pp, std::string* error)
{
    auto state = std::make_unique<State>();
    state->kind = kind;
    state->device = device;
    const bool started = kind == D3D9BackEndKind::Windowed ? gl_back_end_cpp::StartWindowed(*state, pp, error)
                                                           : gl_back_end_cpp::StartHeadless(*state, error);
    if (!started)
        return nullptr;
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    bool clipControl = major > 4 || (major == 4 && minor >= 5);
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    bool srgbDecode = false;
    bool srgbFramebuffer = major >= 3;
    for (GLint i = 0; i < extensions; ++i)
    {
        const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (std::strcmp(name, "GL_EXT_texture_compression_s3tc") == 0)
            state->s3tc = !gl_back_end_cpp::g_withoutS3tc;
        if (std::strcmp(name, "GL_ARB_clip_control") == 0)
            clipControl = true;
        if (std::strcmp(name, "GL_EXT_texture_sRGB_decode") == 0)
            srgbDecode = true;
    }
    state->srgb = srgbDecode && srgbFramebuffer;
    if (major < 3 || (major == 3 && minor < 3) || !clipControl)
    {
        *error = "the GL context (" + std::to_string(major) + "." + std::to_string(minor) +
                 ") lacks OpenGL 3.3 with clip control";
        std::unique_ptr<D3D9GLBackEnd> discard(new D3D9GLBackEnd(std::move(state)));
        return nullptr;
    }
    State& s = *state;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &s.maxTextureSize);
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &s.max3dTextureSize);
    const std::uint8_t black[4] = {0, 0, 0, 255};
    glGenTextures(1, &s.blackTexture);
    glBindTexture(GL_TEXTURE_2D, s.blackTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
#ifdef HALVANE_GL_CHECKS
    // The driver's own messages about what it was asked to do, printed as they come.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(
        [](GLenum, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message, const void*)
        {
            if (type == GL_DEBUG_TYPE_ERROR || severity == GL_DEBUG_SEVERITY_HIGH)
                std::fprintf(stderr, "d3d9: GL says: %s\n", message);
        },
        nullptr);
#endif
    // Row 0 of every target is its top row and clip-space depth runs from 0 to 1.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glFrontFace(GL_CW);
    glGenVertexArrays(1, &s.vertexArray);
    glBindVertexArray(s.vertexArray);
    glGenFramebuffers(1, &s.framebuffer);
    glGenFramebuffers(1, &s.readFramebuffer);
    glGenFramebuffers(1, &s.frameFramebuffer);
    glGenBuffers(1, &s.streamVertices);
    glGenBuffers(1, &s.streamIndices);
    glGenSamplers(kD3DPixelSamplers + kD3DVertexSamplers, s.samplers);
    for (GLuint unit = 0; unit < kD3DPixelSamplers + kD3DVertexSamplers; ++unit)
        glBindSampler(unit, s.samplers[unit]);
    s.Check("device creation");
    return std::unique_ptr<D3D9GLBackEnd>(new D3D9GLBackEnd(std::move(state)));
}

D3D9GLBackEnd::~D3D9GLBackEnd()
{
    State& s = *s_;
    if (s.context == EGL_NO_CONTEXT && !s.windowContext)
        return;
    if (s.refusedShaders > 0)
        std::fprintf(stderr, "d3d9: %llu shader programs could not be translated; %llu draws were skipped\n",
                     static_cast<unsigned long long>(s.refusedShaders),
                     static_cast<unsigned long long>(s.skippedDraws));
    if (s.OnGLThread())
    {
        if (const char* path = std::getenv("HALVANE_SCREENSHOT"); path && *path && s.framePresented)
        {
            D3D9Picture frame;
            std::string error;
            const bool read = s.boundFrameKept ? (frame = std::move(s.boundFrame), true) : ReadLastFrame(&frame);
            if (!read || !D3D9Png_Write(path, frame, &error))
                std::fprintf(stderr, "d3d9: the last frame was not saved: %s\n", error.c_str());
            else
                std::fprintf(stderr, "d3d9: last frame (%ux%u) saved to %s\n", frame.width, frame.height, path);
        }
        for (auto& [key, image] : s.images)
            s.deadTextures.push_back(image.name);
        for (auto& [key, buffer] : s.buffers)
            s.deadBuffers.push_back(buffer.name);
        for (auto& [key, program] : s.programs)
            if (program.name)
                s.deadPrograms.push_back(program.name);
        s.DeleteDead();
        if (s.frameTexture)
            glDeleteTextures(1, &s.frameTexture);
        glDeleteTextures(1, &s.blackTexture);
        glDeleteSamplers(kD3DPixelSamplers + kD3DVertexSamplers, s.samplers);
        glDeleteBuffers(1, &s.streamVertices);
        glDeleteBuffers(1, &s.streamIndices);
        glDeleteFramebuffers(1, &s.framebuffer);
        glDeleteFramebuffers(1, &s.readFramebuffer);
        glDeleteFramebuffers(1, &s.frameFramebuffer);
        glDeleteVertexArrays(1, &s.vertexArray);
    }
    if (s.context != EGL_NO_CONTEXT)
    {
        eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(s.display, s.context);
        eglReleaseThread();
    }
    if (s.windowContext)
    {
        s.windowInput.reset();
        SDL_GL_DeleteContext(s.windowContext);
        SDL_DestroyWindow(s.window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    }
}

D3D9BackEndKind D3D9GLBackEnd::Kind() const
{
    return s_->kind;
}

std::uint64_t D3D9GLBackEnd::SkippedDraws() const
{
    return s_->skippedDraws;
}

std::uint64_t D3D9GLBackEnd::GLErrors() const
{
    return s_->glErrors;
}

bool D3D9GLBackEnd::TranslateShader(const D3D9ShaderBase* shader, bool vertex)
{
    constexpr std::uint64_t kReported = 8;
    D3D9GLShader translated;
    std::string error;
    if (!D3D9GLShader_Translate(shader->Program(), vertex, &translated, &error))
    {
        if (s_->refusedShaders++ < kReported)
            std::fprintf(stderr, "d3d9: %s shader not drawable, its draws are skipped: %s\n",
                         vertex ? "vertex" : "pixel", error.c_str());
        return false;
    }
    s_->shaders[shader] = std::move(translated);
    return true;
}

void D3D9GLBackEnd::Forget(const D3D9DeviceChild* child)
{
    State& s = *s_;
    s.targetsValid = false;
    s.inputsValid = false;
    s.lastProgram = nullptr;
    if (auto found = s.images.find(child); found != s.images.end())
    {
        s.deadTextures.push_back(found->second.name);
        s.images.erase(found);
    }
    if (auto found = s.buffers.find(child); found != s.buffers.end())
    {
        s.deadBuffers.push_back(found->second.name);
        s.buffers.erase(found);
    }
    if (s.shaders.erase(child) > 0)
        for (auto it = s.programs.begin(); it != s.programs.end();)
        {
            if (it->first.first == child || it->first.second == child)
            {
                if (it->second.name)
                    s.deadPrograms.push_back(it->second.name);
                if (s.boundProgram == it->second.name)
                    s.boundProgram = 0;
                it = s.programs.erase(it);
            }
            else
                ++it;
        }
}

// ---- clears, draws, presents ----

namespace gl_back_end_cpp
{

// Targets in step with their memory before a clear stay in step after the front end's fill.
struct ClearTracking
{
    std::vector<std::pair<D3D9GLImage*, std::uint32_t>> inStep;
    std::vector<D3D9PixelStore*> stores;
};
thread_local ClearTracking t_clear;

} // namespace gl_back_end_cpp

void D3D9GLBackEnd::BeginClear(std::uint32_t count, const D3DRECT* rects, std::uint32_t flags, D3DCOLOR colour, float z,
                               std::uint32_t stencil)
{
    State& s = *s_;
    gl_back_end_cpp::t_clear.inStep.clear();
    gl_back_end_cpp::t_clear.stores.clear();
    if (!s.OnGLThread())
        return;
    s.DeleteDead();
    if (!s.BindTargets("Clear"))
        return;
    IDirect3DDevice9& d = *s.device;
    if (flags & D3DCLEAR_TARGET)
        for (IDirect3DSurface9* target : d.renderTargets_)
            if (target)
            {
                std::uint32_t sub = 0;
                GLenum faceTarget = GL_TEXTURE_2D;
                GLint level = 0;
                D3D9GLImage* image = s.SurfaceImage(target, &sub, &faceTarget, &level);
                if (!image->glNewer[sub])
                {
                    gl_back_end_cpp::t_clear.inStep.emplace_back(image, sub);
                    gl_back_end_cpp::t_clear.stores.push_back(&target->Store());
                }
            }
    // Clears ignore the write masks and are cut to the viewport and, when it is on, the scissor.
    const D3DVIEWPORT9& vp = d.viewport_;
    RECT area{static_cast<std::int32_t>(vp.X), static_cast<std::int32_t>(vp.Y),
              static_cast<std::int32_t>(vp.X + vp.Width), static_cast<std::int32_t>(vp.Y + vp.Height)};
    if (d.renderStates_[D3DRS_SCISSORTESTENABLE])
        area = {std::max(area.left, d.scissor_.left), std::max(area.top, d.scissor_.top),
                std::min(area.right, d.scissor_.right), std::min(area.bottom, d.scissor_.bottom)};
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB); // the clear colour is stored as given
    float c[4];
    gl_back_end_cpp::Colour(colour, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glClearDepth(z);
    glClearStencil(static_cast<GLint>(stencil & 0xFF));
    const GLbitfield mask = ((flags & D3DCLEAR_TARGET) ? GL_COLOR_BUFFER_BIT : 0u) |
                            ((flags & D3DCLEAR_ZBUFFER) ? GL_DEPTH_BUFFER_BIT : 0u) |
                            ((flags & D3DCLEAR_STENCIL) ? GL_STENCIL_BUFFER_BIT : 0u);
    const std::uint32_t regions = count == 0 ? 1 : count;
    for (std::uint32_t i = 0; i < regions; ++i)
    {
        RECT r = area;
        if (count != 0)
            r = {std::max(area.left, rects[i].x1), std::max(area.top, rects[i].y1), std::min(area.right, rects[i].x2),
                 std::min(area.bottom, rects[i].y2)};
        if (r.left >= r.right || r.top >= r.bottom)
            continue;
        glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        glClear(mask);
    }
    s.statesValid = false; // masks and the scissor test changed
    s.MarkTargetsDrawn();
    s.Check("Clear");
}

void D3D9GLBackEnd::EndClear()
{
    auto& tracking = gl_back_end_cpp::t_clear;
    for (std::size_t i = 0; i < tracking.inStep.size(); ++i)
    {
        auto [image, sub] = tracking.inStep[i];
        image->glNewer[sub] = 0;
        image->uploaded[sub] = tracking.stores[i]->Revision();
    }
    tracking.inStep.clear();
    tracking.stores.clear();
}

void D3D9GLBackEnd::Draw(const D3D9GLDraw& draw, const char* call)
{
    using namespace gl_back_end_cpp;
    State& s = *s_;
    IDirect3DDevice9& d = *s.device;
    if (!s.OnGLThread())
    {
        ++s.skippedDraws;
        return;
    }
    const D3D9ShaderBase* vs = d.vertexShader_;
    const D3D9ShaderBase* ps = d.pixelShader_;
    if (!vs || !ps)
    {
        if (!s.warnedFixedFunction)
            std::fprintf(stderr, "d3d9: draws without a vertex and a pixel program are not drawn by the GL back end\n");
        s.warnedFixedFunction = true;
        ++s.skippedDraws;
        return;
    }
    auto vsFound = s.shaders.find(vs);
    auto psFound = s.shaders.find(ps);
    if (vsFound == s.shaders.end() || psFound == s.shaders.end())
    {
        ++s.skippedDraws;
        return;
    }
    s.DeleteDead();
    D3D9GLProgram* program = s.ProgramFor(vs, ps);
    if (!program || !s.BindTargets(call))
    {
        ++s.skippedDraws;
        return;
    }
    const D3D9GLShader& vsShader = vsFound->second;
    const D3D9GLShader& psShader = psFound->second;
    if (s.boundProgram != program->name)
        glUseProgram(program->name);
    s.boundProgram = program->name;
    s.ApplyStates();

    // Viewport, depth range and the half-pixel shift of Direct3D's pixel centres.
    const D3DVIEWPORT9& vp = d.viewport_;
    if (!s.viewportValid || std::memcmp(&vp, &s.appliedViewport, sizeof vp) != 0)
    {
        glViewport(static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y), static_cast<GLsizei>(vp.Width),
                   static_cast<GLsizei>(vp.Height));
        glDepthRange(vp.MinZ, vp.MaxZ);
        s.appliedViewport = vp;
        s.viewportValid = true;
    }
    if (program->fixupLocation >= 0 && (program->fixupWidth != vp.Width || program->fixupHeight != vp.Height))
    {
        glUniform4f(program->fixupLocation, 1.0f / static_cast<float>(std::max<std::uint32_t>(vp.Width, 1)),
                    -1.0f / static_cast<float>(std::max<std::uint32_t>(vp.Height, 1)), 0.0f, 0.0f);
        program->fixupWidth = vp.Width;
        program->fixupHeight = vp.Height;
    }
    if (d.renderStates_[D3DRS_SCISSORTESTENABLE] &&
        (!s.scissorValid || std::memcmp(&d.scissor_, &s.appliedScissor, sizeof d.scissor_) != 0))
    {
        glScissor(d.scissor_.left, d.scissor_.top, d.scissor_.right - d.scissor_.left,
                  d.scissor_.bottom - d.scissor_.top);
        s.appliedScissor = d.scissor_;
        s.scissorValid = true;
    }

    // Textures and sampler states of the samplers the programs read.
    auto bindSamplers = [&s, &d](const D3D9GLShader& shader, std::uint32_t unitBase, std::uint32_t samplerBase)
    {
        for (const auto& [index, type] : shader.samplers)
        {
            const std::uint32_t unit = unitBase + index;
            const int slot = IDirect3DDevice9::SamplerSlot(samplerBase + index);
            if (slot < 0 || unit >= kD3DPixelSamplers + kD3DVertexSamplers)
                continue;
            GLenum target = type == 1 ? GL_TEXTURE_CUBE_MAP : type == 2 ? GL_TEXTURE_3D : GL_TEXTURE_2D;
            GLuint name = 0;
            if (IDirect3DBaseTexture9* texture = d.textures_[slot])
            {
                s.SyncTexture(texture);
                D3D9GLImage* image = s.TextureImage(texture);
                target = image->target;
                name = image->name;
                if (image->tooLarge && target == GL_TEXTURE_2D)
                    name = s.blackTexture;
            }
            if (s.unitTexture[unit] != name || s.unitTarget[unit] != target)
            {
                s.ActiveUnit(unit);
                glBindTexture(target, name);
                s.unitTexture[unit] = name;
                s.unitTarget[unit] = target;
            }
            s.ApplySampler(unit, slot);
        }
    };
    bindSamplers(psShader, 0, 0);
    bindSamplers(vsShader, kD3DPixelSamplers, D3DVERTEXTEXTURESAMPLER0);
    s.UploadConstants(*program, vsShader, 0);
    s.UploadConstants(*program, psShader, 1);

    // Vertex inputs: the declaration (or FVF) tells where each input of the vertex program lives.
    std::vector<D3DVERTEXELEMENT9> fvfElements;
    const std::vector<D3DVERTEXELEMENT9>* elements = nullptr;
    if (d.declaration_)
        elements = &d.declaration_->Elements();
    else
    {
        fvfElements = FvfElements(d.fvf_);
        elements = &fvfElements;
    }
    const bool user = draw.userVertices != nullptr;
    if (user)
    {
        glBindBuffer(GL_ARRAY_BUFFER, s.streamVertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::uint64_t{draw.userVertexCount} * draw.userStride),
                     draw.userVertices, GL_STREAM_DRAW);
    }
    GLsizei instances = 1;
    if (!user && (d.streams_[0].frequency & D3DSTREAMSOURCE_INDEXEDDATA))
        instances = static_cast<GLsizei>(std::max<std::uint32_t>(d.streams_[0].frequency & 0x3FFFFFFFu, 1));
    // The same program reading the same streams needs no new attribute pointers, only the bytes
    // the front end changed since.
    bool inputsSame = false;
    if (!user)
    {
        State::InputKey key{};
        key.program = program->name;
        key.declaration = d.declaration_;
        key.fvf = d.declaration_ ? 0 : d.fvf_;
        const std::uint32_t used = d.declaration_ ? d.declaration_->StreamMask() : 1u;
        for (std::uint32_t i = 0; i < kD3DMaxStreams; ++i)
            if (used & (1u << i))
            {
                key.buffers[i] = d.streams_[i].buffer;
                key.offsets[i] = d.streams_[i].offset;
                key.strides[i] = d.streams_[i].stride;
                key.frequencies[i] = d.streams_[i].frequency & D3DSTREAMSOURCE_INSTANCEDATA;
                if (d.streams_[i].buffer)
                    s.BufferFor(d.streams_[i].buffer, GL_ARRAY_BUFFER);
            }
        inputsSame = s.inputsValid && std::memcmp(&key, &s.appliedInputs, sizeof key) == 0;
        s.appliedInputs = key;
        s.inputsValid = true;
    }
    else
        s.inputsValid = false;
    for (std::size_t a = 0; a < vsShader.attributeUsage.size() && !inputsSame; ++a)
    {
        const GLint location = program->attributeLocations[a];
        if (location < 0)
            continue;
        const auto [usage, index] = vsShader.attributeUsage[a];
        const D3DVERTEXELEMENT9* element = nullptr;
        for (const D3DVERTEXELEMENT9& e : *elements)
            if (e.Usage == usage && e.UsageIndex == index)
                element = &e;
        const GLuint l = static_cast<GLuint>(location);
        if (!element || (!user && !d.streams_[element->Stream].buffer) || (user && element->Stream != 0))
        {
            glDisableVertexAttribArray(l);
            glVertexAttrib4f(l, 0.0f, 0.0f, 0.0f, 1.0f);
            continue;
        }
        std::uint64_t offset = element->Offset;
        GLsizei stride = static_cast<GLsizei>(draw.userStride);
        GLuint divisor = 0;
        if (!user)
        {
            const auto& stream = d.streams_[element->Stream];
            s.BufferFor(stream.buffer, GL_ARRAY_BUFFER);
            offset += stream.offset;
            stride = static_cast<GLsizei>(stream.stride);
            if (stream.frequency & D3DSTREAMSOURCE_INSTANCEDATA)
                divisor = std::max<GLuint>(stream.frequency & 0x3FFFFFFFu, 1);
        }
        else
            glBindBuffer(GL_ARRAY_BUFFER, s.streamVertices);
        const AttributeLayout layout = DeclLayout(element->Type);
        glVertexAttribPointer(l, layout.size, layout.type, layout.normalized, stride,
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset)));
        glVertexAttribDivisor(l, divisor);
        glEnableVertexAttribArray(l);
    }

    const GLenum mode = PrimitiveMode(draw.type);
    const GLsizei count = static_cast<GLsizei>(D3DPrimitiveVertexCount(draw.type, draw.primitiveCount));
    if (!draw.indexed && instances == 1)
        glDrawArrays(mode, static_cast<GLint>(user ? 0 : draw.startVertex), count);
    else if (!draw.indexed)
        glDrawArraysInstanced(mode, static_cast<GLint>(user ? 0 : draw.startVertex), count, instances);
    else if (user)
    {
        const std::uint32_t indexBytes = draw.userIndexFormat == D3DFMT_INDEX32 ? 4 : 2;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.streamIndices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::uint64_t{indexBytes} * count),
                     draw.userIndices, GL_STREAM_DRAW);
        glDrawElements(mode, count, indexBytes == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
    }
    else
    {
        const std::uint32_t indexBytes = d.indices_->Format() == D3DFMT_INDEX32 ? 4 : 2;
        s.BufferFor(d.indices_, GL_ELEMENT_ARRAY_BUFFER);
        const GLenum indexType = indexBytes == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        const void* first =
            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(std::uint64_t{draw.startIndex} * indexBytes));
        if (instances == 1)
            glDrawElementsBaseVertex(mode, count, indexType, first, draw.baseVertex);
        else
            glDrawElementsInstancedBaseVertex(mode, count, indexType, first, instances, draw.baseVertex);
    }
    s.MarkTargetsDrawn();
    s.Check(call);
}

void D3D9GLBackEnd::Present()
{
    State& s = *s_;
    IDirect3DDevice9& d = *s.device;
    if (!s.OnGLThread() || d.backBuffers_.empty())
        return;
    s.DeleteDead();
    IDirect3DSurface9* back = d.backBuffers_[0];
    s.SyncSurface(back);
    std::uint32_t sub = 0;
    GLenum faceTarget = GL_TEXTURE_2D;
    GLint level = 0;
    D3D9GLImage* image = s.SurfaceImage(back, &sub, &faceTarget, &level);
    const GLint w = static_cast<GLint>(back->Store().Width());
    const GLint h = static_cast<GLint>(back->Store().Height());
    if (!s.frameTexture || s.frameWidth != static_cast<std::uint32_t>(w) ||
        s.frameHeight != static_cast<std::uint32_t>(h))
    {
        if (!s.frameTexture)
            glGenTextures(1, &s.frameTexture);
        s.WorkBind(GL_TEXTURE_2D, s.frameTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, s.frameFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.frameTexture, 0);
        s.frameWidth = static_cast<std::uint32_t>(w);
        s.frameHeight = static_cast<std::uint32_t>(h);
    }
    s.frameOpaque = !D3D9Format_Info(back->Params().format) || !D3D9Format_Info(back->Params().format)->hasAlpha;
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB); // the frame is shown as stored
    s.statesValid = false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.readFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, image->name, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.frameFramebuffer);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (s.window)
    {
        // The window's framebuffer has its origin at the bottom: turn the frame over.
        int windowW = 0;
        int windowH = 0;
        SDL_GL_GetDrawableSize(s.window, &windowW, &windowH);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, w, h, 0, windowH, windowW, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        SDL_GL_SwapWindow(s.window);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
    s.framePresented = true;
    s.Check("Present");
    // The window counts this frame once it is presented, so the bound's frame sees one less.
    if (const int limit = Host_FrameLimit();
        limit > 0 && !s.boundFrameKept && HostWindow_Counters().framesCompleted + 1 >= limit)
    {
        if (const char* path = std::getenv("HALVANE_SCREENSHOT"); path && *path)
            s.boundFrameKept = ReadLastFrame(&s.boundFrame);
    }
}

void D3D9GLBackEnd::AfterDiscardFill(D3DCOLOR colour)
{
    // The front end filled the back buffer's memory; the same fill in GL keeps the two in step
    // without an upload.
    State& s = *s_;
    IDirect3DDevice9& d = *s.device;
    if (d.backBuffers_.empty())
        return;
    auto found = s.images.find(d.backBuffers_[0]);
    if (found == s.images.end())
        return;
    D3D9GLImage& image = found->second;
    if (!s.OnGLThread())
    {
        image.glNewer[0] = 0; // the fill reaches GL by an upload at the next use
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, s.readFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, image.name, 0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    float c[4];
    gl_back_end_cpp::Colour(colour, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
    s.statesValid = false;
    image.glNewer[0] = 0;
    image.uploaded[0] = static_cast<const D3D9PixelStore&>(d.backBuffers_[0]->Store()).Revision();
    s.Check("Present");
}

void D3D9GLBackEnd::PullToMemory(IDirect3DSurface9* surface)
{
    if (surface)
    {
        s_->Pull(surface);
        s_->Check("a read of a render target");
    }
}

bool D3D9GLBackEnd::ReadLastFrame(D3D9Picture* frame)
{
    State& s = *s_;
    if (!s.framePresented || !s.OnGLThread())
        return false;
    frame->width = s.frameWidth;
    frame->height = s.frameHeight;
    frame->rgba.assign(std::size_t{s.frameWidth} * s.frameHeight * 4, 0);
    s.WorkBind(GL_TEXTURE_2D, s.frameTexture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, frame->rgba.data());
    if (s.frameOpaque)
        for (std::size_t i = 3; i < frame->rgba.size(); i += 4)
            frame->rgba[i] = 0xFF;
    s.Check("reading the last frame");
    return true;
}

bool D3D9GLBackEnd::PumpWindow()
{
    State& s = *s_;
    if (!s.window)
        return true;
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
            s.windowOpen = false;
    }
    return s.windowOpen;
}

// ---- contexts ----

namespace gl_back_end_cpp
{

bool StartHeadless(D3D9GLBackEnd::State& s, std::string* error)
{
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    s.display = getDisplay ? getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr) : EGL_NO_DISPLAY;
    EGLint major = 0;
    EGLint minor = 0;
    if (s.display == EGL_NO_DISPLAY || !eglInitialize(s.display, &major, &minor))
    {
        *error = "no EGL device without a surface (Mesa's EGL and GL drivers are needed)";
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API))
    {
        *error = "EGL offers no desktop OpenGL";
        return false;
    }
    // A compatibility context: MojoShader's GLSL is version 1.20, which core contexts refuse.
#ifdef HALVANE_GL_CHECKS
    constexpr EGLint kDebug = EGL_TRUE;
#else
    constexpr EGLint kDebug = EGL_FALSE;
#endif
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                 EGL_CONTEXT_OPENGL_DEBUG,
                                 kDebug,
                                 EGL_NONE};
    s.context = eglCreateContext(s.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (s.context == EGL_NO_CONTEXT || !eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context))
    {
        char text[64];
        std::snprintf(text, sizeof text, "no OpenGL 3.3 context from EGL (error 0x%04x)", eglGetError());
        *error = text;
        if (s.context != EGL_NO_CONTEXT)
            eglDestroyContext(s.display, s.context);
        s.context = EGL_NO_CONTEXT;
        return false;
    }
    return true;
}

bool StartWindowed(D3D9GLBackEnd::State& s, const D3DPRESENT_PARAMETERS& pp, std::string* error)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        *error = std::string("no window: ") + SDL_GetError();
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    const Uint32 flags = static_cast<Uint32>(SDL_WINDOW_OPENGL) |
                         (pp.Windowed ? 0u : static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
    s.window = SDL_CreateWindow("Halvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                static_cast<int>(pp.BackBufferWidth), static_cast<int>(pp.BackBufferHeight), flags);
    if (!s.window)
    {
        *error = std::string("the window does not open: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    s.windowContext = SDL_GL_CreateContext(s.window);
    if (!s.windowContext)
    {
        *error = std::string("no OpenGL 3.3 context for the window: ") + SDL_GetError();
        SDL_DestroyWindow(s.window);
        s.window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_GL_SetSwapInterval(pp.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    // Game controllers are optional: without the subsystem the keyboard and mouse still play.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        std::fprintf(stderr, "d3d9: no game controllers in the window: %s\n", SDL_GetError());
    s.windowInput = std::make_unique<D3D9GLWindowInput>();
    return true;
}

} // namespace gl_back_end_cpp

// ---- choice and host controls ----

void D3D9Host_SetBackEnd(D3D9BackEndKind kind)
{
    std::lock_guard<std::mutex> hold(gl_back_end_cpp::g_choiceLock);
    gl_back_end_cpp::g_choiceSet = true;
    gl_back_end_cpp::g_choice = kind;
}

void D3D9Host_SetGLWithoutS3tc(bool without)
{
    std::lock_guard<std::mutex> hold(gl_back_end_cpp::g_choiceLock);
    gl_back_end_cpp::g_withoutS3tc = without;
}

void D3D9Host_ClearBackEndChoice()
{
    std::lock_guard<std::mutex> hold(gl_back_end_cpp::g_choiceLock);
    gl_back_end_cpp::g_choiceSet = false;
}

D3D9BackEndKind D3D9Host_BackEndChoice()
{
    {
        std::lock_guard<std::mutex> hold(gl_back_end_cpp::g_choiceLock);
        if (gl_back_end_cpp::g_choiceSet)
            return gl_back_end_cpp::g_choice;
    }
    return gl_back_end_cpp::EnvironmentChoice();
}

D3D9BackEndKind D3D9Host_DeviceBackEnd(IDirect3DDevice9* device)
{
    D3D9GLBackEnd* gl = device ? device->HostBackEnd() : nullptr;
    return gl ? gl->Kind() : D3D9BackEndKind::Recording;
}

bool D3D9Host_ReadLastFrame(IDirect3DDevice9* device, D3D9Picture* frame)
{
    D3D9GLBackEnd* gl = device ? device->HostBackEnd() : nullptr;
    return gl && frame && gl->ReadLastFrame(frame);
}

std::uint64_t D3D9Host_SkippedDraws(IDirect3DDevice9* device)
{
    D3D9GLBackEnd* gl = device ? device->HostBackEnd() : nullptr;
    return gl ? gl->SkippedDraws() : 0;
}

std::uint64_t D3D9Host_GLErrors(IDirect3DDevice9* device)
{
    D3D9GLBackEnd* gl = device ? device->HostBackEnd() : nullptr;
    return gl ? gl->GLErrors() : 0;
}
