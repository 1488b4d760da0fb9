#include "gsgm_writer.h"

#include "render/model/vertex_data.h"
#include "render/vertex_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace gsgm_writer_cpp
{

std::uint32_t Align16(std::size_t n)
{
    return static_cast<std::uint32_t>((n + 15) & ~std::size_t{15});
}

void Put32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t w)
{
    std::memcpy(image.data() + at, &w, 4);
}

std::uint32_t Get32(const std::vector<std::uint8_t>& image, std::size_t at)
{
    std::uint32_t w;
    std::memcpy(&w, image.data() + at, 4);
    return w;
}

void Swap32(std::uint8_t* at, std::size_t words)
{
    for (std::size_t i = 0; i < words; ++i, at += 4)
    {
        std::swap(at[0], at[3]);
        std::swap(at[1], at[2]);
    }
}

void Swap16(std::uint8_t* at, std::size_t halves)
{
    for (std::size_t i = 0; i < halves; ++i, at += 2)
        std::swap(at[0], at[1]);
}

// Appends a section 16-byte aligned and stores its offset (and count) in the header; empty sections
// leave both words 0.
template <typename T>
std::uint32_t AddSection(std::vector<std::uint8_t>& image, std::uint32_t offsetWord, std::uint32_t countWord,
                         const std::vector<T>& records, std::uint32_t count)
{
    if (records.empty())
        return 0;
    const std::uint32_t at = Align16(image.size());
    image.resize(at + records.size() * sizeof(T));
    std::memcpy(image.data() + at, records.data(), records.size() * sizeof(T));
    Put32(image, offsetWord, at);
    if (countWord != 0)
        Put32(image, countWord, count);
    return at;
}

std::vector<NameKey> Keys(const std::vector<std::string>& names)
{
    std::vector<NameKey> keys(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        NameKey_FromString(names[i].c_str(), &keys[i]);
    return keys;
}

} // namespace gsgm_writer_cpp

std::vector<std::uint8_t> GsgmWriter_Build(const GsgmModel& model, const GsgmWriteOptions& options, std::string* error)
{
    namespace w = gsgm_writer_cpp;
    auto fail = [&](const std::string& why)
    {
        if (error != nullptr)
            *error = why;
        return std::vector<std::uint8_t>();
    };
    for (const GsgmWriterStream& s : model.streams)
    {
        const std::uint32_t stride = VertexFormat_Stride(s.code);
        if (s.vertexCount != 0 && (stride == 0 || s.vertices.size() != std::size_t{stride} * s.vertexCount))
            return fail("a vertex stream's bytes do not match its format code and vertex count");
    }
    const std::uint32_t version = options.version;
    const bool hasG = version >= kGsgmVersionSectionG;
    const bool hasH = version >= kGsgmVersionSectionH;
    if (hasH && !model.sectionH.empty() && model.sectionH.size() != model.sectionG.size())
        return fail("section H needs as many records as section G");

    std::vector<std::uint8_t> image(kGsgmHeaderSize, 0);
    std::memcpy(image.data(), "GSGM", 4);
    image[4] = static_cast<std::uint8_t>(options.vertexMode >= 0 ? options.vertexMode : options.bigEndian ? 1 : 0);
    image[5] = options.bigEndian ? 1 : 0;
    w::Put32(image, 8, version);
    NameKey name;
    NameKey_FromString(model.name.c_str(), &name);
    std::memcpy(image.data() + 16, &name, sizeof name);
    w::Put32(image, 252, model.flags);
    w::Put32(image, 228, model.kindCode);

    auto count = [](const auto& v) { return static_cast<std::uint32_t>(v.size()); };
    // The node-name table is searched by key: sorted, with the nodes' name slots following their names.
    std::vector<NameKey> nodeKeys = w::Keys(model.nodeNames);
    std::vector<std::uint32_t> order(nodeKeys.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return NameKey_Less(nodeKeys[a], nodeKeys[b]); });
    std::vector<std::uint32_t> slotOf(order.size());
    std::vector<NameKey> sortedKeys(order.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
    {
        slotOf[order[i]] = i;
        sortedKeys[i] = nodeKeys[order[i]];
    }
    std::vector<GsgmNode> nodeRecords = model.nodes;
    for (GsgmNode& n : nodeRecords)
    {
        if (n.words[6] < slotOf.size())
            n.words[6] = slotOf[n.words[6]];
    }
    const std::uint32_t nodes = w::AddSection(image, 48, 52, nodeRecords, count(nodeRecords));
    const std::uint32_t meshes = w::AddSection(image, 56, 60, model.meshes, count(model.meshes));
    const std::uint32_t groups = w::AddSection(image, 64, 68, model.groups, count(model.groups));
    const std::uint32_t materials = w::AddSection(image, 72, 76, model.materials, count(model.materials));
    const std::uint32_t colours = w::AddSection(image, 80, 84, model.colours, count(model.colours));
    const std::uint32_t bones = w::AddSection(image, 88, 92, model.bones, count(model.bones));
    std::vector<GsgmVertexStream> records(model.streams.size());
    const std::uint32_t streams = w::AddSection(image, 96, 100, records, count(records));
    const std::uint32_t textures =
        w::AddSection(image, 112, 116, w::Keys(model.textureNames), count(model.textureNames));
    const std::uint32_t effects = w::AddSection(image, 120, 124, w::Keys(model.effectNames), count(model.effectNames));
    const std::uint32_t nodeNames = w::AddSection(image, 128, 132, sortedKeys, count(sortedKeys));
    const std::uint32_t indices = w::AddSection(image, 136, 140, model.indices, count(model.indices));
    const std::uint32_t meshNames = w::AddSection(image, 144, 148, model.meshNameData, 2 * count(model.meshNameData));
    w::AddSection(image, 152, 156, model.bonePalettes, count(model.bonePalettes));
    const std::uint32_t sectionG = hasG ? w::AddSection(image, 208, 212, model.sectionG, count(model.sectionG)) : 0;
    const std::uint32_t levels =
        version >= kGsgmVersionLevels ? w::AddSection(image, 216, 220, model.levels, count(model.levels)) : 0;
    const std::uint32_t sectionH = hasH ? w::AddSection(image, 224, 0, model.sectionH, 0) : 0;

    // The vertex data block: each stream's vertices 16-byte aligned inside it.
    const std::uint32_t block = w::Align16(image.size());
    image.resize(block);
    w::Put32(image, 104, block);
    for (std::size_t i = 0; i < model.streams.size(); ++i)
    {
        const GsgmWriterStream& s = model.streams[i];
        const std::uint32_t at = w::Align16(image.size());
        image.resize(at + s.vertices.size());
        if (!s.vertices.empty())
            std::memcpy(image.data() + at, s.vertices.data(), s.vertices.size());
        GsgmVertexStream record{s.word0,
                                s.vertexCount,
                                static_cast<std::uint32_t>(s.code),
                                static_cast<std::uint32_t>(s.code >> 32),
                                at - block,
                                s.word20,
                                s.word24,
                                s.word28};
        std::memcpy(image.data() + streams + 32 * i, &record, sizeof record);
    }
    image.resize(w::Align16(image.size()));
    w::Put32(image, 12, static_cast<std::uint32_t>(image.size()));
    if (!options.bigEndian)
        return image;

    // Big-endian: every field as such files store it.
    std::uint8_t* base = image.data();
    for (std::size_t i = 0; i < model.streams.size(); ++i)
    {
        std::uint8_t* record = base + streams + 32 * i;
        const GsgmWriterStream& s = model.streams[i];
        if (s.vertexCount != 0)
            VertexData_ByteSwap(1, base + block + w::Get32(image, streams + 32 * i + 16), s.code, s.vertexCount);
        w::Swap32(record, 2);
        std::uint64_t code;
        std::memcpy(&code, record + 8, 8);
        code = __builtin_bswap64(code);
        std::memcpy(record + 8, &code, 8);
        w::Swap32(record + 16, 3);
    }
    w::Swap32(base + nodes, model.nodes.size() * 32);
    w::Swap32(base + meshes, model.meshes.size() * 16);
    w::Swap32(base + groups, model.groups.size() * 16);
    for (std::size_t i = 0; i < model.materials.size(); ++i)
    {
        w::Swap32(base + materials + 128 * i, 7);
        w::Swap32(base + materials + 128 * i + 32, 24);
    }
    for (std::size_t i = 0; i < model.colours.size(); ++i)
        w::Swap16(base + colours + 16 * i, 2);
    w::Swap32(base + bones, model.bones.size() * 16);
    for (auto [at, n] : {std::pair{textures, model.textureNames.size()}, std::pair{effects, model.effectNames.size()},
                         std::pair{nodeNames, model.nodeNames.size()}})
    {
        for (std::size_t i = 0; i < n; ++i)
            w::Swap16(base + at + 32 * i, 1);
    }
    w::Swap16(base + indices, model.indices.size());
    w::Swap16(base + meshNames, model.meshNameData.size());
    if (hasG)
    {
        for (std::size_t i = 0; i < model.sectionG.size(); ++i)
        {
            w::Swap32(base + sectionG + 128 * i, 16);
            w::Swap16(base + sectionG + 128 * i + 64, 32);
        }
    }
    if (levels != 0)
        w::Swap16(base + levels, model.levels.size());
    if (sectionH != 0)
    {
        for (std::size_t i = 0; i < model.sectionH.size(); ++i)
        {
            w::Swap16(base + sectionH + 128 * i, 8);
            w::Swap32(base + sectionH + 128 * i + 16, 1);
        }
    }
    w::Swap32(base + 8, 2);
    w::Swap16(base + 16, 1);
    w::Swap32(base + 48, 52);
    return image;
}

namespace gsgm_writer_cpp
{

constexpr std::uint64_t kObjCode = 0x3 | kVfNormal | (1ull << kVfTexCountShift); // float3, float3, float2

struct ObjVertex
{
    float p[3];
    float n[3];
    float t[2];
};

// Appends a triangle to a strip: degenerate bridges keep every triangle's winding.
void StripAppend(std::vector<std::uint16_t>& strip, std::uint16_t a, std::uint16_t b, std::uint16_t c)
{
    if (!strip.empty())
    {
        strip.push_back(strip.back());
        if (strip.size() % 2 == 0)
            strip.push_back(strip.back());
        strip.push_back(a);
    }
    strip.push_back(a);
    strip.push_back(b);
    strip.push_back(c);
}

GsgmNode RootNode()
{
    GsgmNode node{};
    node.words[1] = 0xFFFFFFFFu; // no parent
    node.words[2] = 0xFFFFFFFFu; // no child
    node.words[3] = 0xFFFFFFFFu; // no sibling
    return node;
}

GsgmMaterial Material(std::uint32_t index, std::uint32_t texture)
{
    GsgmMaterial m{};
    m.id = index;
    m.effect = 0;
    m.textureCount = 1;
    m.textures[0] = texture;
    return m;
}

} // namespace gsgm_writer_cpp

std::uint32_t GsgmModel_AddNode(GsgmModel* model, const std::string& name, std::int32_t parent,
                                const float translation[3], const float rotation[4])
{
    const auto index = static_cast<std::uint32_t>(model->nodes.size());
    GsgmNode node = gsgm_writer_cpp::RootNode();
    node.words[0] = index;
    node.words[6] = static_cast<std::uint32_t>(model->nodeNames.size());
    for (int i = 0; i < 3; ++i)
        std::memcpy(&node.words[8 + i], &translation[i], 4);
    const float one = 1.0f;
    std::memcpy(&node.words[11], &one, 4);
    for (int i = 0; i < 4; ++i)
        std::memcpy(&node.words[12 + i], &rotation[i], 4);
    for (int i = 0; i < 3; ++i)
        std::memcpy(&node.words[16 + i], &one, 4);
    if (parent >= 0 && static_cast<std::size_t>(parent) < model->nodes.size())
    {
        GsgmNode& up = model->nodes[static_cast<std::size_t>(parent)];
        node.words[1] = static_cast<std::uint32_t>(parent);
        node.words[4] = up.words[4] + 1;
        if (up.words[2] == 0xFFFFFFFFu)
            up.words[2] = index;
        else
        {
            std::uint32_t last = up.words[2];
            while (model->nodes[last].words[3] != 0xFFFFFFFFu)
                last = model->nodes[last].words[3];
            model->nodes[last].words[3] = index;
        }
    }
    model->nodes.push_back(node);
    model->nodeNames.push_back(name);
    return index;
}

GsgmModel GsgmModel_Triangle()
{
    namespace w = gsgm_writer_cpp;
    GsgmModel model;
    model.name = "triangle";
    model.nodes.push_back(w::RootNode());
    model.nodeNames = {"root"};
    model.meshes.push_back(GsgmMesh{});
    model.materials.push_back(w::Material(0, 0));
    model.materials[0].groupCount = 1;
    model.colours.push_back(GsgmColour{0x3C00, 0x3C00, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u}});
    model.textureNames = {"white"};
    model.effectNames = {"h_o1x"};
    model.indices = {0, 1, 2, 0, 1, 2};
    GsgmGroup group{};
    group.listCount = 3;
    group.stripCount = 3;
    group.stripStart = 3;
    model.groups.push_back(group);
    const w::ObjVertex vertices[3] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 0}}, {{1, 0, 0}, {0, 0, 1}, {1, 0}}, {{0, 1, 0}, {0, 0, 1}, {0, 1}}};
    GsgmWriterStream stream;
    stream.code = w::kObjCode;
    stream.vertexCount = 3;
    stream.vertices.resize(sizeof vertices);
    std::memcpy(stream.vertices.data(), vertices, sizeof vertices);
    model.streams.push_back(std::move(stream));
    return model;
}

bool GsgmModel_FromObj(const std::string& text, GsgmModel* model, std::string* error)
{
    namespace w = gsgm_writer_cpp;
    auto fail = [&](std::size_t line, const std::string& why)
    {
        if (error != nullptr)
            *error = "line " + std::to_string(line) + ": " + why;
        return false;
    };
    std::vector<std::array<float, 3>> positions, normals;
    std::vector<std::array<float, 2>> uvs;
    std::vector<w::ObjVertex> vertices;
    std::map<std::string, std::uint16_t> vertexOf;
    std::map<std::string, std::uint32_t> materialOf;
    // Triangles per (mesh, material) in file order.
    struct Batch
    {
        std::uint32_t mesh;
        std::uint32_t material;
        std::vector<std::uint16_t> list;
        std::vector<std::uint16_t> strip;
    };
    std::vector<Batch> batches;
    std::uint32_t mesh = 0;
    std::uint32_t meshes = 1;
    std::uint32_t material = 0;
    GsgmModel out;
    out.name = model->name;
    out.effectNames = {"h_o1x"};
    bool namedMaterial = false;

    std::istringstream in(text);
    std::string line;
    std::size_t number = 0;
    while (std::getline(in, line))
    {
        ++number;
        std::istringstream words(line);
        std::string tag;
        if (!(words >> tag) || tag[0] == '#')
            continue;
        if (tag == "v" || tag == "vn")
        {
            std::array<float, 3> v{};
            if (!(words >> v[0] >> v[1] >> v[2]) || !std::isfinite(v[0]) || !std::isfinite(v[1]) ||
                !std::isfinite(v[2]))
                return fail(number, "expected three numbers");
            (tag == "v" ? positions : normals).push_back(v);
        }
        else if (tag == "vt")
        {
            std::array<float, 2> t{};
            if (!(words >> t[0] >> t[1]))
                return fail(number, "expected two numbers");
            uvs.push_back(t);
        }
        else if (tag == "o" || tag == "g")
        {
            if (!batches.empty() || mesh != 0)
                mesh = meshes++;
        }
        else if (tag == "usemtl")
        {
            std::string name;
            words >> name;
            if (name.empty())
                return fail(number, "usemtl without a name");
            auto [it, added] = materialOf.emplace(name, static_cast<std::uint32_t>(out.textureNames.size()));
            if (added)
                out.textureNames.push_back(name);
            material = it->second;
            namedMaterial = true;
        }
        else if (tag == "f")
        {
            std::vector<std::uint16_t> corners;
            std::string corner;
            while (words >> corner)
            {
                auto found = vertexOf.find(corner);
                if (found == vertexOf.end())
                {
                    long idx[3] = {0, 0, 0};
                    std::size_t part = 0;
                    std::string field;
                    std::istringstream fields(corner);
                    while (std::getline(fields, field, '/') && part < 3)
                    {
                        if (!field.empty())
                        {
                            char* end = nullptr;
                            idx[part] = std::strtol(field.c_str(), &end, 10);
                            if (*end != '\0')
                                return fail(number, "bad face corner " + corner);
                        }
                        ++part;
                    }
                    auto resolve = [](long i, std::size_t n) -> long
                    { return i < 0 ? static_cast<long>(n) + i : i - 1; };
                    const long p = resolve(idx[0], positions.size());
                    const long t = idx[1] == 0 ? -1 : resolve(idx[1], uvs.size());
                    const long n = idx[2] == 0 ? -1 : resolve(idx[2], normals.size());
                    if (p < 0 || p >= static_cast<long>(positions.size()) || t >= static_cast<long>(uvs.size()) ||
                        n >= static_cast<long>(normals.size()) || (idx[1] != 0 && t < 0) || (idx[2] != 0 && n < 0))
                        return fail(number, "face corner out of range: " + corner);
                    if (vertices.size() >= 0xFFFF)
                        return fail(number, "more than 65535 vertices");
                    w::ObjVertex v{};
                    std::memcpy(v.p, positions[static_cast<std::size_t>(p)].data(), sizeof v.p);
                    if (n >= 0)
                        std::memcpy(v.n, normals[static_cast<std::size_t>(n)].data(), sizeof v.n);
                    else
                        v.n[1] = 1.0f;
                    if (t >= 0)
                        std::memcpy(v.t, uvs[static_cast<std::size_t>(t)].data(), sizeof v.t);
                    found = vertexOf.emplace(corner, static_cast<std::uint16_t>(vertices.size())).first;
                    vertices.push_back(v);
                }
                corners.push_back(found->second);
            }
            if (corners.size() < 3)
                return fail(number, "a face needs three corners");
            if (batches.empty() || batches.back().mesh != mesh || batches.back().material != material)
                batches.push_back(Batch{mesh, material, {}, {}});
            for (std::size_t k = 1; k + 1 < corners.size(); ++k)
            {
                Batch& b = batches.back();
                b.list.insert(b.list.end(), {corners[0], corners[k], corners[k + 1]});
                w::StripAppend(b.strip, corners[0], corners[k], corners[k + 1]);
            }
        }
        // Other lines (mtllib, s, l, ...) carry nothing the model keeps.
    }
    if (batches.empty())
        return fail(number, "no faces");
    if (!namedMaterial)
        out.textureNames = {"white"};
    out.nodes.push_back(w::RootNode());
    out.nodeNames = {"root"};
    for (std::uint32_t m = 0; m < meshes; ++m)
    {
        GsgmMesh record{};
        record.words[0] = m;
        out.meshes.push_back(record);
    }
    for (std::uint32_t m = 0; m < out.textureNames.size(); ++m)
    {
        out.materials.push_back(w::Material(m, m));
        out.colours.push_back(GsgmColour{0x3C00, 0x3C00, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u}});
        out.materials.back().colourIndex = m;
    }
    // A material draws one contiguous run of groups.
    std::stable_sort(batches.begin(), batches.end(),
                     [](const Batch& a, const Batch& b) { return a.material < b.material; });
    for (const Batch& b : batches)
    {
        GsgmMaterial& owner = out.materials[b.material];
        if (owner.groupCount == 0)
            owner.firstGroup = static_cast<std::uint32_t>(out.groups.size());
        ++owner.groupCount;
        GsgmGroup group{};
        group.mesh = b.mesh;
        group.material = b.material;
        group.listCount = static_cast<std::uint32_t>(b.list.size());
        group.listStart = static_cast<std::uint32_t>(out.indices.size());
        group.indexSlot = group.listStart;
        group.firstIndex = b.list.front();
        out.indices.insert(out.indices.end(), b.list.begin(), b.list.end());
        group.stripCount = static_cast<std::uint32_t>(b.strip.size());
        group.stripStart = static_cast<std::uint32_t>(out.indices.size());
        out.indices.insert(out.indices.end(), b.strip.begin(), b.strip.end());
        out.groups.push_back(group);
    }
    GsgmWriterStream stream;
    stream.code = w::kObjCode;
    stream.vertexCount = static_cast<std::uint32_t>(vertices.size());
    stream.vertices.resize(vertices.size() * sizeof(w::ObjVertex));
    std::memcpy(stream.vertices.data(), vertices.data(), stream.vertices.size());
    out.streams.push_back(std::move(stream));
    *model = std::move(out);
    return true;
}
