// Render command lists: the packet stream of varied lists, pinned. Eighteen lists record a seeded mix
// of every recording call (state requests, transforms, constants, draws of each kind, shapes) into
// four buckets from both ends of the regions; every posted group is written out field by field
// (kinds by name, pointers by identity, the bytes constant uploads point to) and the whole stream is
// hashed. A change to how lists record that alters a packet, its order or its size changes the hash.
// With HALVANE_CMDLIST_STREAM_DUMP=<path> the readable stream is written there, so the streams of two
// builds can be compared line by line.
#include "platform/draw/draw_buckets.h"
#include "platform/draw/frame_packets.h"
#include "platform/draw/view_records.h"
#include "render/cmd_list.h"
#include "render/cmd_packets.h"
#include "render/packet_test_support.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace rendertest
{
namespace cmd_list_stream_test_cpp
{

// The stream as text, one packet a line; pointers to the test's objects become their names.
class StreamWriter
{
public:
    void Name(const void* pointer, std::string name) { names_[pointer] = std::move(name); }

    void Group(const CmdPacket_Group* group, std::uint32_t bucket, std::uint32_t key)
    {
        out_ << "group bucket " << bucket << " key " << key << " packets " << group->count << "\n";
        for (std::uint32_t i = 0; i < group->count; ++i)
            Packet(group->packets[i]);
    }

    void Line(const std::string& text) { out_ << text << "\n"; }
    std::string Text() const { return out_.str(); }

private:
    void Words(const void* data, std::size_t bytes)
    {
        const auto* b = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < bytes; i += 4)
        {
            std::uint32_t w = 0;
            std::memcpy(&w, b + i, bytes - i < 4 ? bytes - i : 4);
            out_ << ' ' << std::hex << w << std::dec;
        }
    }
    std::string Ref(const void* pointer)
    {
        if (pointer == nullptr)
            return "null";
        const auto it = names_.find(pointer);
        return it != names_.end() ? it->second : "unknown";
    }
    template <typename T>
    static const T* As(const RenderPacket* p)
    {
        return reinterpret_cast<const T*>(p);
    }

    void Packet(const RenderPacket* p)
    {
        const RenderPacketKind* k = p->kind;
        if (k == &kCmdKind_BucketState)
        {
            out_ << "bucket-state";
            Words(As<CmdPacket_BucketState>(p)->words, 8);
        }
        else if (k == &kCmdKind_ShaderState)
        {
            const auto* s = As<CmdPacket_ShaderState>(p);
            out_ << "shader " << std::hex << s->shaderWord << ' ' << s->valueA << ' ' << s->maskA << ' ' << s->valueB
                 << ' ' << s->maskB << std::dec << ' ' << Ref(s->decl);
        }
        else if (k == &kCmdKind_ViewConstant)
        {
            const auto* v = As<CmdPacket_ViewConstant>(p);
            out_ << "view";
            Words(&v->a, 4);
            Words(&v->b, 4);
        }
        else if (k == &kCmdKind_LightPair)
        {
            const auto* l = As<CmdPacket_LightPair>(p);
            out_ << "light-pair";
            for (int i = 0; i < 2; ++i)
            {
                out_ << " [" << l->state[i];
                if (l->state[i] == 1)
                {
                    out_ << ' ' << l->records[i].handle;
                    Words(&l->records[i].direction, 16);
                }
                out_ << ']';
            }
        }
        else if (k == &kCmdKind_ProjectorPair)
        {
            const auto* r = As<CmdPacket_ProjectorPair>(p);
            out_ << "projector-pair";
            Words(&r->changeBits, 12);
        }
        else if (k == &kCmdKind_TextureStages)
        {
            const auto* t = As<CmdPacket_TextureStages>(p);
            out_ << "textures " << t->count << ':';
            for (std::uint32_t i = 0; i < t->count && i < kCmdListStages; ++i)
                out_ << ' ' << t->pairs[i].stage << '=' << t->pairs[i].handle;
        }
        else if (k == &kCmdKind_Uploads)
        {
            const auto* u = As<CmdPacket_Uploads>(p);
            out_ << "uploads " << u->count << " bones " << u->boneFlag << " flags " << u->flags;
            for (std::uint32_t i = 0; i < u->count; ++i)
            {
                const CmdUpload& e = u->entries[i];
                out_ << " {" << int{e.bank} << ' ' << int{e.firstRegister} << ' ' << int{e.registerCount} << ' '
                     << int{e.reserved} << ':';
                Words(e.data, std::size_t{e.registerCount} * 16);
                out_ << '}';
            }
        }
        else if (k == &kCmdKind_World)
        {
            out_ << "world";
            Words(As<CmdPacket_World>(p)->rows, 48);
        }
        else if (k == &kCmdKind_WorldIdentity)
        {
            out_ << "world-identity";
        }
        else if (k == &kCmdKind_ObjectParams)
        {
            out_ << "object-params";
            Words(As<CmdPacket_ObjectParams>(p)->block, 64);
        }
        else if (k == &kCmdKind_Extra)
        {
            const auto* e = As<CmdPacket_Extra>(p);
            out_ << "extra " << e->count;
            Words(e->values, std::size_t{e->count} * 16);
        }
        else if (k == &kCmdKind_LightConstants)
        {
            const auto* l = As<CmdPacket_LightConstants>(p);
            out_ << "light-constants " << Ref(l->record) << ' ' << l->firstVertex << ' ' << l->vertexCount << ' '
                 << l->firstPixel << ' ' << l->pixelCount;
        }
        else if (k == &kCmdKind_DrawIndexed || k == &kCmdKind_DrawIndexedStrip || k == &kCmdKind_DrawLineList ||
                 k == &kCmdKind_DrawStrip)
        {
            const std::size_t args = k == &kCmdKind_DrawIndexed ? 6 : k == &kCmdKind_DrawIndexedStrip ? 5 : 3;
            out_ << Ref(k);
            Words(As<CmdPacket_DrawBuffer>(p)->args, args * 4);
        }
        else if (k == &kCmdKind_UserIndexedStrip || k == &kCmdKind_UserIndexedList || k == &kCmdKind_UserLineStrip ||
                 k == &kCmdKind_UserLines || k == &kCmdKind_UserQuad || k == &kCmdKind_UserStrip ||
                 k == &kCmdKind_UserTriangles)
        {
            const auto* d = As<CmdPacket_UserDraw>(p);
            out_ << Ref(k) << ' ' << d->vertexCount << ' ' << d->stride << ' ' << d->indexCount << ' ' << d->indexBytes
                 << " indices";
            Words(d->data, std::size_t{d->indexCount} * 2);
            out_ << " vertices";
            Words(d->data + d->indexBytes, std::size_t{d->vertexCount} * d->stride);
        }
        else if (k == &kCmdKind_DrawShape)
        {
            const auto* s = As<CmdPacket_DrawShape>(p);
            out_ << "shape " << std::hex << s->colour << std::dec << ' ' << s->segments << ' ' << s->shaded;
            Words(&s->transform, sizeof s->transform);
            Words(&s->shape, sizeof s->shape);
        }
        else if (k == &kCmdKind_DrawShapeN)
        {
            const auto* s = As<CmdPacket_DrawShapeN>(p);
            out_ << "sphere " << std::hex << s->colour << std::dec << ' ' << s->segments << ' ' << s->shaded;
            Words(&s->transform, sizeof s->transform);
            Words(&s->shape, sizeof s->shape);
        }
        else
        {
            out_ << "kind " << Ref(k);
        }
        out_ << "\n";
    }

    std::map<const void*, std::string> names_;
    std::ostringstream out_;
};

// A small seeded generator: the same choices on every machine and library.
struct Choices
{
    std::uint32_t state;
    std::uint32_t Next(std::uint32_t n)
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    }
};

struct Vertex24
{
    float x, y, z;
    std::uint32_t colour;
    float u, v;
};

std::uint64_t Fnv1a(const std::string& text)
{
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (const char c : text)
    {
        h ^= static_cast<std::uint8_t>(c);
        h *= 0x100000001B3ull;
    }
    return h;
}

// Everything the lists draw from, owned by the test so that pointers to it can be named.
struct StreamContent
{
    Vertex24 vertices[64];
    std::uint16_t indices[360];
    float rows[4][12];
    Mat44 matrices[3];
    Vec4 constants[8];
    float palette[4][12];
    Vec4 lightRecords[2][8];
    ViewLightRecord lights[2];
    std::uint8_t decls[3];
    Vec4 shapes[3];
    DebugCylinder cylinder;
    Vec4 objectBlock[4];

    StreamContent()
    {
        for (int i = 0; i < 64; ++i)
            vertices[i] = {static_cast<float>(i),
                           static_cast<float>(i % 5),
                           0.5f,
                           0xFF000000u | static_cast<std::uint32_t>(i * 0x10203),
                           static_cast<float>(i & 1),
                           static_cast<float>(i >> 5)};
        for (int i = 0; i < 360; ++i)
            indices[i] = static_cast<std::uint16_t>((i * 7) % 64);
        for (int t = 0; t < 4; ++t)
            for (int j = 0; j < 12; ++j)
                rows[t][j] = (j % 5 == 0 ? 1.0f : 0.0f) + (j % 4 == 3 ? static_cast<float>(t * 3 + j) : 0.0f);
        for (int m = 0; m < 3; ++m)
        {
            Mat44_SetIdentity(&matrices[m]);
            matrices[m].r[3] = {static_cast<float>(m), 2.0f, -static_cast<float>(m), 1.0f};
            matrices[m].r[0].y = 0.25f * static_cast<float>(m);
        }
        for (int i = 0; i < 8; ++i)
            constants[i] = {static_cast<float>(i), 0.5f, -1.0f, static_cast<float>(i * i)};
        for (int b = 0; b < 4; ++b)
            for (int j = 0; j < 12; ++j)
                palette[b][j] = static_cast<float>(b * 12 + j) * 0.125f;
        for (int r = 0; r < 2; ++r)
            for (int i = 0; i < 8; ++i)
                lightRecords[r][i] = {static_cast<float>(r), static_cast<float>(i), 1.0f, 0.0f};
        lights[0] = {1, 0xFFEEDDCCu, 0.75f, 0, {0.0f, -1.0f, 0.0f, 0.0f}};
        lights[1] = {1, 0x11223344u, 2.0f, 0, {0.6f, 0.0f, 0.8f, 0.0f}};
        for (int i = 0; i < 3; ++i)
            shapes[i] = {static_cast<float>(i), 1.0f, 2.0f, 0.5f + static_cast<float>(i)};
        cylinder = {{0, 0, 0, 1}, {0, 3, 0, 1}, {0.5f, 0.5f, 0.5f, 0}};
        for (int i = 0; i < 4; ++i)
            objectBlock[i] = {static_cast<float>(i), 1.0f, 0.0f, -1.0f};
    }

    VertexDecl* Decl(int i) { return reinterpret_cast<VertexDecl*>(&decls[i]); }
};

// One step of drawing code, chosen by the generator. Every choice is its own statement, so the
// order of the choices never depends on the compiler's order of evaluating arguments.
void RecordStep(CmdList* list, StreamContent& c, Choices& pick)
{
    static const std::uint32_t kShaderWords[] = {0x20000000u | 8192, 0x20010000u | 8192, 0x20020000u | 8193,
                                                 0xFFFF0000u | 8194, 0x20000000u | 0xFFFF};
    const std::uint32_t step = pick.Next(25);
    const std::uint32_t a = pick.Next(2);
    const std::uint32_t b = pick.Next(3);
    const std::uint32_t d = pick.Next(4);
    const std::uint32_t e = pick.Next(16);
    const std::uint32_t f = pick.Next(100);
    const std::uint32_t g = pick.Next(300);
    switch (step)
    {
    case 0:
    case 1:
    case 2:
        CmdList_RequestTexture(list, d == 0 ? e : 0,
                               static_cast<std::uint16_t>(g % 6 == 0 ? kCmdListNoTexture : f % 5));
        break;
    case 3:
    case 4:
        list->shaderRequested = kShaderWords[f % 5];
        break;
    case 5:
        CmdList_RequestOptions(list, 1u << e, a << (f % 16), 1u << (g % 12), 0xFFFu);
        break;
    case 6:
        list->declExplicit = a == 0 ? nullptr : c.Decl(static_cast<int>(b));
        break;
    case 7:
        if (a == 0)
            CmdList_RequestBucketState(list, 0, 0x10100u * b);
        else
            CmdList_RequestBucketState(list, 1, b);
        break;
    case 8:
        CmdList_RequestProjector(list, a, b);
        break;
    case 9:
        if (d == 0)
            CmdList_RequestLight(list, a, b == 0 ? nullptr : &c.lights[f % 2]);
        else
            CmdList_RequestView(list, a, static_cast<float>(b) * 0.5f);
        break;
    case 10:
    case 11:
    case 12:
        CmdList_SetDrawState(list, c.rows[d]);
        break;
    case 13:
        if (a == 0)
            CmdList_SetDrawStateFromMatrix(list, &c.matrices[b]);
        else
            CmdList_ResetDrawState(list);
        break;
    case 14:
    {
        const Vec4* source = &c.constants[d];
        if (b == 0)
            CmdList_PushConstantsBank0(list, 32 + e, source, 1 + f % 4);
        else if (b == 1)
            CmdList_PushConstantsBank1(list, 64 + e % 8, source, 1 + f % 4);
        else
            CmdList_PushConstantsHigh(list, e % 10, source, 1 + f % 4);
        break;
    }
    case 15:
    {
        const std::uint8_t bones[3] = {static_cast<std::uint8_t>(d), 1, static_cast<std::uint8_t>(e % 4)};
        if (b == 0)
            CmdList_PushMatrices(c.matrices, list, 8 + d, 1 + f % 3);
        else if (a == 0)
            CmdList_PushBoneMatrices(1 + f % 3, list, &c.palette[0][0], bones);
        else
            CmdList_PushBoneMatricesHigh(1 + f % 3, list, &c.palette[0][0], bones);
        break;
    }
    case 16:
        if (d == 0)
            CmdList_PushLightConstants(list, c.lightRecords[a]);
        else if (d == 1)
            CmdList_SetExtraConstant(&c.constants[b], list);
        else if (d == 2)
            CmdList_SetExtraConstantPair(&c.constants[b], list);
        else
            CmdList_SetObjectParams(list, c.objectBlock);
        break;
    case 17:
    case 18:
    case 19:
    case 20:
        CmdList_DrawUserTriangles(list, c.vertices, 3 * (1 + d));
        break;
    case 21:
        switch (f % 5)
        {
        case 0:
            CmdList_DrawIndexed(list, 4, f, 0, 64, g, 1 + e);
            break;
        case 1:
            CmdList_DrawIndexedStrip(list, f, 0, 64, g, 1 + e);
            break;
        case 2:
            CmdList_DrawLineList(list, g, 1 + e);
            break;
        case 3:
            CmdList_DrawStrip(list, g, 1 + e);
            break;
        default:
            CmdList_Flush(list);
            break;
        }
        break;
    case 22:
        switch (f % 5)
        {
        case 0:
            CmdList_DrawUserIndexedStrip(4 + g % 60, list, c.vertices, c.indices, 1 + e * 2);
            break;
        case 1:
            CmdList_DrawUserMesh(list, c.indices, c.vertices);
            break;
        case 2:
            CmdList_DrawUserLineStrip(list, c.vertices);
            break;
        case 3:
            CmdList_DrawUserLines(list, c.vertices, 1 + g % 30);
            break;
        default:
            CmdList_DrawUserStrip(list, c.vertices);
            break;
        }
        break;
    case 23:
        CmdList_PushRawPacket(list, c.vertices, a == 0 ? 24 : 20);
        break;
    default:
        list->shapeA = 0xFF00FF00u + e;
        list->shapeB = a;
        if (b == 0)
            CmdList_DrawShape(list, &c.cylinder);
        else if (b == 1)
            CmdList_DrawShapeWithTransform(list, &c.shapes[d % 3], &c.matrices[f % 3]);
        else
            CmdList_DrawShapeAt(list, &c.shapes[d % 3]);
        break;
    }
}

// Opaque, blend, render-texture opaque, 2d effect.
constexpr int kStreamBuckets[] = {4, 10, 6, 18};

// Eighteen lists of varied steps over four buckets recorded into the current frame with one list
// object, as drawing code keeps its lists from frame to frame; the posted packets and the lists'
// carved bytes as text.
std::string RecordFrame(CmdList* list, StreamContent& c)
{
    StreamWriter writer;
    const std::pair<const RenderPacketKind*, const char*> kinds[] = {{&kCmdKind_DrawIndexed, "draw-indexed"},
                                                                     {&kCmdKind_DrawIndexedStrip, "draw-indexed-strip"},
                                                                     {&kCmdKind_DrawLineList, "draw-line-list"},
                                                                     {&kCmdKind_DrawStrip, "draw-strip"},
                                                                     {&kCmdKind_UserIndexedStrip, "user-indexed-strip"},
                                                                     {&kCmdKind_UserIndexedList, "user-indexed-list"},
                                                                     {&kCmdKind_UserLineStrip, "user-line-strip"},
                                                                     {&kCmdKind_UserLines, "user-lines"},
                                                                     {&kCmdKind_UserQuad, "user-quad"},
                                                                     {&kCmdKind_UserStrip, "user-strip"},
                                                                     {&kCmdKind_UserTriangles, "user-triangles"}};
    for (const auto& [kind, name] : kinds)
        writer.Name(kind, name);
    for (int i = 0; i < 3; ++i)
        writer.Name(c.Decl(i), "decl" + std::to_string(i));
    for (int i = 0; i < 2; ++i)
        writer.Name(c.lightRecords[i], "light-record" + std::to_string(i));
    // The opaque bucket's view carries the first light for half of the lists.
    ViewRecord* view = DrawBucket_ViewRecord(4); // "opaque"
    if (view == nullptr)
        return "no opaque view";
    void* const savedLights[2] = {view->subRecords[0], view->subRecords[1]};
    Choices pick{0x5EEDu};
    std::string bytes = "carved bytes:";
    for (int n = 0; n < 18; ++n)
    {
        view->subRecords[0] = n % 2 == 0 ? &c.lights[0] : nullptr;
        view->subRecords[1] = n % 4 == 1 ? &c.lights[1] : nullptr;
        list->tag = static_cast<std::uint32_t>(n);
        list->allocFlags = n % 5 == 4 ? kCmdListCarveTop : 0;
        list->declExplicit = nullptr;
        CmdList_Begin(list, static_cast<std::uint32_t>(kStreamBuckets[n % 4]), static_cast<std::uint32_t>(n) << 16);
        const std::uint32_t steps = 20 + pick.Next(150);
        for (std::uint32_t s = 0; s < steps; ++s)
            RecordStep(list, c, pick);
        CmdList_PushState(list);
        bytes += " " + std::to_string(list->carvedBytes);
    }
    view->subRecords[0] = savedLights[0];
    view->subRecords[1] = savedLights[1];
    list->allocFlags = 0;
    for (const int bucket : kStreamBuckets)
    {
        DrawBucketState* state = DrawBucket_State(bucket);
        for (std::int32_t i = 0; i < state->count.load(); ++i)
            writer.Group(reinterpret_cast<const CmdPacket_Group*>(FramePackets_Resolve(state->entries[i].command)),
                         static_cast<std::uint32_t>(bucket), state->entries[i].sortKey);
    }
    writer.Line(bytes);
    return writer.Text();
}

TEST(CmdListStreamTest, VariedListsRecordThePinnedPacketStream)
{
    ASSERT_NO_FATAL_FAILURE(StartPacketFrame());
    auto content = std::make_unique<StreamContent>();
    auto list = std::make_unique<CmdList>();
    const std::string text = RecordFrame(list.get(), *content);
    if (const char* path = std::getenv("HALVANE_CMDLIST_STREAM_DUMP"))
        std::ofstream(path) << text;

    int posted = 0;
    for (const int bucket : kStreamBuckets)
        posted += DrawBucket_State(bucket)->count.load();
    EXPECT_EQ(posted, 18) << "every list posts";
    EXPECT_EQ(Fnv1a(text), 0x3B3847AE80BD003Bull)
        << "the packet stream changed; set HALVANE_CMDLIST_STREAM_DUMP to compare";
}

std::uint32_t ClaimsOfFrame()
{
    return FramePackets_Buffer(kPacketBufferA)->counter.load() + FramePackets_Buffer(kPacketBufferB)->counter.load();
}

// A list's first chunks of a frame are sized from what it used in its last one: the same lists record
// the same stream frame after frame, from fewer claims on the shared regions than in the first frame.
TEST(CmdListStreamTest, LaterFramesRecordThePinnedStreamFromFewerClaims)
{
    ASSERT_NO_FATAL_FAILURE(StartPacketFrame());
    auto content = std::make_unique<StreamContent>();
    auto list = std::make_unique<CmdList>();
    std::string streams[3];
    std::uint32_t claims[3] = {};
    for (int frame = 0; frame < 3; ++frame)
    {
        if (frame > 0)
            DrawBuckets_QueueSorts(); // the next frame's start
        // Option values stay in a list from its last draw; start each frame with a new list's.
        list->valueA = list->valueB = 0;
        streams[frame] = RecordFrame(list.get(), *content);
        claims[frame] = ClaimsOfFrame();
    }
    EXPECT_EQ(Fnv1a(streams[0]), 0x3B3847AE80BD003Bull);
    EXPECT_EQ(streams[1], streams[0]);
    EXPECT_EQ(streams[2], streams[0]);
    EXPECT_LT(claims[1], claims[0]);
    EXPECT_LE(claims[2], claims[1]);
}

// Draws between state changes as drawing code records them most of the time (one or two texture
// stages, the shader word, a transform, constants every few draws, options now and then), recorded once
// as they are and once with a flush before every draw, so that each draw's state packets come from the
// general flush and its common path only appends the draw: the two lists record the same stream.
std::string RecordCommonDraws(CmdList* list, StreamContent& c, bool flushFirst)
{
    static const std::uint32_t kShaderWords[] = {0x20000000u | 8192, 0x20010000u | 8192, 0x20020000u | 8193,
                                                 0x20000000u | 0xFFFF};
    list->tag = 3;
    list->declExplicit = nullptr;
    CmdList_Begin(list, 4, 7u << 16); // "opaque"
    for (std::uint32_t n = 0; n < 160; ++n)
    {
        CmdList_RequestTexture(list, 0, static_cast<std::uint16_t>(n & 3));
        if (n % 7 == 3)
            CmdList_RequestTexture(list, 2 + n % 3, static_cast<std::uint16_t>(n % 5));
        // Each word held for two draws: the second takes the same-word path (forced options, a
        // declaration set or cleared in between).
        list->shaderRequested = kShaderWords[n % 23 == 5 ? 3 : (n / 2) % 3];
        if (n % 31 == 30)
            list->declExplicit = list->declExplicit == nullptr ? c.Decl(static_cast<int>(n % 3)) : nullptr;
        if (n % 13 == 12)
            CmdList_RequestOptions(list, 1u << (n % 16), n, 1u << (n % 12), 0);
        CmdList_SetDrawState(list, c.rows[n % 4]);
        if (n % 10 == 0)
            CmdList_PushConstantsBank1(list, 80, &c.constants[n % 5], 4);
        if (n % 17 == 4)
            CmdList_PushConstantsBank0(list, 40, &c.constants[1], 2);
        if (flushFirst)
            CmdList_Flush(list);
        switch (n % 6)
        {
        case 0:
        case 1:
            CmdList_DrawUserTriangles(list, c.vertices, 3);
            break;
        case 2:
            CmdList_DrawIndexed(list, 4, n, 0, 64, n * 3, 1 + n % 9);
            break;
        case 3:
            CmdList_DrawUserStrip(list, c.vertices);
            break;
        case 4:
            CmdList_DrawUserMesh(list, c.indices, c.vertices); // past the inlined copy's size
            break;
        default:
            CmdList_DrawLineList(list, n, 1 + n % 5);
            break;
        }
    }
    CmdList_PushState(list);
    DrawBucketState* state = DrawBucket_State(4);
    const std::int32_t last = state->count.load() - 1;
    if (last < 0)
        return "nothing posted";
    StreamWriter writer;
    for (int i = 0; i < 3; ++i)
        writer.Name(c.Decl(i), "decl" + std::to_string(i));
    writer.Name(&kCmdKind_DrawIndexed, "draw-indexed");
    writer.Name(&kCmdKind_DrawLineList, "draw-line-list");
    writer.Name(&kCmdKind_UserIndexedList, "user-indexed-list");
    writer.Name(&kCmdKind_UserStrip, "user-strip");
    writer.Name(&kCmdKind_UserTriangles, "user-triangles");
    writer.Group(reinterpret_cast<const CmdPacket_Group*>(FramePackets_Resolve(state->entries[last].command)), 4,
                 state->entries[last].sortKey);
    return writer.Text();
}

TEST(CmdListStreamTest, TheDrawsInlinedPathRecordsWhatTheGeneralFlushRecords)
{
    ASSERT_NO_FATAL_FAILURE(StartPacketFrame());
    auto content = std::make_unique<StreamContent>();
    auto list = std::make_unique<CmdList>();
    const std::string inlined = RecordCommonDraws(list.get(), *content, false);
    list->valueA = list->valueB = 0;
    const std::string flushed = RecordCommonDraws(list.get(), *content, true);
    EXPECT_EQ(DrawBucket_State(4)->count.load(), 2);
    EXPECT_NE(inlined.find("user-triangles"), std::string::npos);
    EXPECT_NE(inlined.find("uploads 1"), std::string::npos);
    EXPECT_NE(inlined.find("textures 2:"), std::string::npos);
    EXPECT_EQ(inlined, flushed);
}

} // namespace cmd_list_stream_test_cpp
} // namespace rendertest
