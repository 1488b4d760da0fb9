#include "gctd_writer.h"

#include "core/name_key.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <sstream>

namespace gctd_writer
{

constexpr std::size_t kHeaderSize = 256;

GctdFloat3 Sub(GctdFloat3 a, GctdFloat3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

GctdFloat3 Cross(GctdFloat3 a, GctdFloat3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(GctdFloat3 a, GctdFloat3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

GctdFloat3 Normalise(GctdFloat3 v)
{
    const float len = std::sqrt(Dot(v, v));
    return len > 0.0f ? GctdFloat3{v.x / len, v.y / len, v.z / len} : GctdFloat3{0, 0, 0};
}

struct Box
{
    GctdFloat3 lo{1e30f, 1e30f, 1e30f};
    GctdFloat3 hi{-1e30f, -1e30f, -1e30f};
    std::uint32_t mask = 0;

    void Add(GctdFloat3 p)
    {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    void Add(const Box& b)
    {
        if (b.lo.x <= b.hi.x)
        {
            Add(b.lo);
            Add(b.hi);
        }
        mask |= b.mask;
    }
    GctdFloat3 Centre() const { return {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f}; }
    GctdFloat3 Half() const { return {(hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f}; }
};

// The box axes of a unit quaternion (images of x, y and z).
void Axes(const std::array<float, 4>& q, GctdFloat3 axes[3])
{
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    axes[0] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)};
    axes[1] = {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)};
    axes[2] = {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)};
}

Box BoundsOf(const GctdMeshPrimitive& p)
{
    Box b;
    b.mask = p.typeMask;
    switch (p.kind)
    {
    case 1:
    case 2:
        for (std::uint32_t i = 0; i < (p.kind == 1 ? 3u : 4u); ++i)
            b.Add(p.corners[i]);
        break;
    case 4:
    {
        GctdFloat3 axes[3];
        Axes(p.rotation, axes);
        const GctdFloat3 e = p.halfExtents;
        const GctdFloat3 h{e.x * std::fabs(axes[0].x) + e.y * std::fabs(axes[1].x) + e.z * std::fabs(axes[2].x),
                           e.x * std::fabs(axes[0].y) + e.y * std::fabs(axes[1].y) + e.z * std::fabs(axes[2].y),
                           e.x * std::fabs(axes[0].z) + e.y * std::fabs(axes[1].z) + e.z * std::fabs(axes[2].z)};
        b.Add(Sub(p.centre, h));
        b.Add(GctdFloat3{p.centre.x + h.x, p.centre.y + h.y, p.centre.z + h.z});
        break;
    }
    default:
        b.Add(Sub(p.centre, p.halfExtents));
        b.Add(GctdFloat3{p.centre.x + p.halfExtents.x, p.centre.y + p.halfExtents.y, p.centre.z + p.halfExtents.z});
        break;
    }
    return b;
}

struct Node
{
    std::uint32_t count = 0, first = 0, childA = 0, childB = 0;
    Box box;
};

class TreeBuilder
{
public:
    TreeBuilder(const std::vector<Box>& bounds, std::uint32_t leafSize)
        : bounds_(bounds), leafSize_(std::max(1u, leafSize))
    {
    }

    std::uint32_t NewNode()
    {
        nodes_.emplace_back();
        return static_cast<std::uint32_t>(nodes_.size() - 1);
    }

    // Fills node `index` with the primitives `ids` (indices into the source order).
    void Build(std::uint32_t index, std::vector<std::uint32_t> ids)
    {
        Box box;
        for (std::uint32_t id : ids)
            box.Add(bounds_[id]);
        nodes_[index].box = box;
        if (ids.size() <= leafSize_)
        {
            nodes_[index].count = static_cast<std::uint32_t>(ids.size());
            nodes_[index].first = static_cast<std::uint32_t>(order_.size());
            order_.insert(order_.end(), ids.begin(), ids.end());
            return;
        }
        Box centres;
        for (std::uint32_t id : ids)
            centres.Add(bounds_[id].Centre());
        const GctdFloat3 ext = Sub(centres.hi, centres.lo);
        const int axis = ext.x >= ext.y && ext.x >= ext.z ? 0 : (ext.y >= ext.z ? 1 : 2);
        auto key = [&](std::uint32_t id)
        {
            const GctdFloat3 c = bounds_[id].Centre();
            return axis == 0 ? c.x : (axis == 1 ? c.y : c.z);
        };
        std::stable_sort(ids.begin(), ids.end(), [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
        const std::size_t mid = ids.size() / 2;
        const std::uint32_t a = NewNode();
        const std::uint32_t b = NewNode();
        nodes_[index].childA = a;
        nodes_[index].childB = b;
        Build(a, std::vector<std::uint32_t>(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(mid)));
        Build(b, std::vector<std::uint32_t>(ids.begin() + static_cast<std::ptrdiff_t>(mid), ids.end()));
    }

    // The inner nodes over parts lo..hi-1 (their roots made first, so part roots get small indices).
    void PartTree(std::uint32_t index, std::uint32_t lo, std::uint32_t hi, std::vector<std::uint32_t>* roots)
    {
        if (hi - lo == 1)
        {
            (*roots)[lo] = index;
            return;
        }
        const std::uint32_t mid = (lo + hi) / 2;
        const std::uint32_t a = NewNode();
        const std::uint32_t b = NewNode();
        nodes_[index].childA = a;
        nodes_[index].childB = b;
        PartTree(a, lo, mid, roots);
        PartTree(b, mid, hi, roots);
    }

    void FixInnerBoxes(std::uint32_t index)
    {
        Node& n = nodes_[index];
        for (std::uint32_t c : {n.childA, n.childB})
            if (c != 0)
            {
                FixInnerBoxes(c);
                nodes_[index].box.Add(nodes_[c].box);
            }
    }

    std::vector<Node> nodes_;
    std::vector<std::uint32_t> order_;

private:
    const std::vector<Box>& bounds_;
    std::uint32_t leafSize_;
};

// The deepest stack of the mesh walk: [end marker, root]; pop; push child A, then child B.
std::uint32_t StackNeed(const std::vector<Node>& nodes)
{
    if (nodes.empty())
        return 0;
    std::vector<std::uint32_t> stack{0xFFFFFFFFu, 0};
    std::size_t deepest = stack.size();
    while (stack.back() != 0xFFFFFFFFu)
    {
        const Node& n = nodes[stack.back()];
        stack.pop_back();
        if (n.childA != 0)
            stack.push_back(n.childA);
        if (n.childB != 0)
            stack.push_back(n.childB);
        deepest = std::max(deepest, stack.size());
    }
    return static_cast<std::uint32_t>(deepest);
}

class Image
{
public:
    std::vector<std::uint8_t> bytes;

    void Word(std::size_t at, std::uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
    void Float(std::size_t at, float v) { Word(at, std::bit_cast<std::uint32_t>(v)); }
    std::uint32_t ReadWord(std::size_t at) const
    {
        std::uint32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    }
    void SwapWord(std::size_t at) { Word(at, __builtin_bswap32(ReadWord(at))); }
    void SwapHalf(std::size_t at)
    {
        std::uint16_t v;
        std::memcpy(&v, &bytes[at], 2);
        v = __builtin_bswap16(v);
        std::memcpy(&bytes[at], &v, 2);
    }
};

inline std::size_t Align(std::size_t v, std::size_t a)
{
    return (v + a - 1) / a * a;
}

} // namespace gctd_writer

using namespace gctd_writer;

GctdMeshPrimitive GctdMesh_Triangle(GctdFloat3 a, GctdFloat3 b, GctdFloat3 c, std::uint32_t attribute,
                                    std::uint32_t typeMask, std::uint32_t part)
{
    GctdMeshPrimitive p;
    p.kind = 1;
    p.corners = {a, b, c, GctdFloat3{}};
    p.attribute = attribute;
    p.typeMask = typeMask;
    p.part = part;
    return p;
}

GctdMeshPrimitive GctdMesh_Quad(GctdFloat3 a, GctdFloat3 b, GctdFloat3 c, GctdFloat3 d, std::uint32_t attribute,
                                std::uint32_t typeMask, std::uint32_t part)
{
    GctdMeshPrimitive p = GctdMesh_Triangle(a, b, c, attribute, typeMask, part);
    p.kind = 2;
    p.corners[3] = d;
    return p;
}

GctdMeshPrimitive GctdMesh_Box(GctdFloat3 centre, GctdFloat3 halfExtents, std::uint32_t attribute,
                               std::uint32_t typeMask, std::uint32_t part)
{
    GctdMeshPrimitive p;
    p.kind = 3;
    p.centre = centre;
    p.halfExtents = halfExtents;
    p.attribute = attribute;
    p.typeMask = typeMask;
    p.part = part;
    return p;
}

GctdMeshPrimitive GctdMesh_OrientedBox(GctdFloat3 centre, GctdFloat3 halfExtents, std::array<float, 4> rotation,
                                       std::uint32_t attribute, std::uint32_t typeMask, std::uint32_t part)
{
    GctdMeshPrimitive p = GctdMesh_Box(centre, halfExtents, attribute, typeMask, part);
    p.kind = 4;
    p.rotation = rotation;
    return p;
}

std::vector<std::uint8_t> GctdWriter_Build(const GctdMesh& mesh, const GctdWriteOptions& options, std::string* error)
{
    auto fail = [&](const char* why)
    {
        if (error != nullptr)
            *error = why;
        return std::vector<std::uint8_t>{};
    };
    const std::uint32_t partCount = static_cast<std::uint32_t>(mesh.partNames.size());
    if (partCount > 64)
        return fail("more than 64 parts");
    if (!mesh.partMatrices.empty() && mesh.partMatrices.size() != partCount)
        return fail("part matrices must come one per part");
    for (const GctdMeshPrimitive& p : mesh.primitives)
        if ((partCount == 0 && p.part != 0) || (partCount != 0 && p.part >= partCount))
            return fail("a primitive names a part that does not exist");

    // The tree: node 0 the root; with parts, the part tree first so that part roots stay below 256.
    std::vector<Box> bounds;
    bounds.reserve(mesh.primitives.size());
    for (const GctdMeshPrimitive& p : mesh.primitives)
        bounds.push_back(BoundsOf(p));
    TreeBuilder tree(bounds, options.leafSize);
    std::vector<std::uint32_t> partRoots(partCount, 0);
    if (!mesh.primitives.empty() || partCount != 0)
    {
        tree.NewNode();
        if (partCount == 0)
        {
            std::vector<std::uint32_t> all(mesh.primitives.size());
            std::iota(all.begin(), all.end(), 0u);
            tree.Build(0, all);
        }
        else
        {
            tree.PartTree(0, 0, partCount, &partRoots);
            for (std::uint32_t part = 0; part < partCount; ++part)
            {
                std::vector<std::uint32_t> ids;
                for (std::uint32_t i = 0; i < mesh.primitives.size(); ++i)
                    if (mesh.primitives[i].part == part)
                        ids.push_back(i);
                tree.Build(partRoots[part], ids);
            }
            tree.FixInnerBoxes(0);
        }
    }
    const std::vector<Node>& nodes = tree.nodes_;
    const std::vector<std::uint32_t>& order = tree.order_;

    // Shared vectors.
    std::vector<GctdFloat3> vectors;
    std::map<std::array<std::uint32_t, 3>, std::uint32_t> vectorIndex;
    auto vec = [&](GctdFloat3 v)
    {
        const std::array<std::uint32_t, 3> key{std::bit_cast<std::uint32_t>(v.x), std::bit_cast<std::uint32_t>(v.y),
                                               std::bit_cast<std::uint32_t>(v.z)};
        auto [it, added] = vectorIndex.emplace(key, static_cast<std::uint32_t>(vectors.size()));
        if (added)
            vectors.push_back(v);
        return it->second;
    };
    struct Record
    {
        std::uint32_t words[8];
    };
    std::vector<Record> records;
    for (std::uint32_t slot = 0; slot < order.size(); ++slot)
    {
        const GctdMeshPrimitive& p = mesh.primitives[order[slot]];
        Record r{};
        const std::uint32_t index = options.version < 0x10008 ? 0 : slot;
        r.words[0] = (p.kind & 0xF) | ((index << 4) & 0x3FFFF0u) | ((p.part & 0x3F) << 22);
        // Before 0x10004 the attribute sat in the bounds record and the type mask here.
        r.words[1] = options.version < 0x10004 ? p.typeMask : p.attribute;
        if (p.kind == 1 || p.kind == 2)
        {
            const GctdFloat3 n = Normalise(Cross(Sub(p.corners[1], p.corners[0]), Sub(p.corners[2], p.corners[0])));
            for (std::uint32_t i = 0; i < (p.kind == 1 ? 3u : 4u); ++i)
                r.words[2 + i] = vec(p.corners[i]);
            r.words[6] = vec(n);
            r.words[7] = std::bit_cast<std::uint32_t>(Dot(n, p.corners[0]));
        }
        else if (p.kind == 4)
        {
            r.words[2] = vec(p.centre);
            r.words[3] = vec(p.halfExtents);
            r.words[4] = vec({p.rotation[0], p.rotation[1], p.rotation[2]});
            r.words[6] = std::bit_cast<std::uint32_t>(std::sqrt(Dot(p.halfExtents, p.halfExtents)));
            r.words[7] = std::bit_cast<std::uint32_t>(p.rotation[3]);
        }
        else
        {
            r.words[2] = vec(p.halfExtents);
            r.words[4] = std::bit_cast<std::uint32_t>(p.centre.x);
            r.words[5] = std::bit_cast<std::uint32_t>(p.centre.y);
            r.words[6] = std::bit_cast<std::uint32_t>(p.centre.z);
            r.words[7] = std::bit_cast<std::uint32_t>(std::sqrt(Dot(p.halfExtents, p.halfExtents)));
        }
        records.push_back(r);
    }
    for (std::uint32_t part = 0; part < partCount; ++part)
        if (partRoots[part] > 255)
            return fail("a part root lies beyond node 255");

    // Layout: header, nodes, primitives, node and primitive bounds, vectors (+4 readable bytes),
    // part matrices, part names last.
    const std::size_t n = nodes.size(), p = records.size();
    const std::size_t nodesAt = kHeaderSize;
    const std::size_t primsAt = Align(nodesAt + 16 * n, 16);
    const std::size_t boundsAt = Align(primsAt + 32 * p, 16);
    const std::size_t vectorsAt = boundsAt + 32 * (n + p);
    const std::size_t matricesAt = Align(vectorsAt + 12 * vectors.size() + 4, 16);
    const std::size_t namesAt = matricesAt + (mesh.partMatrices.empty() ? 0 : 64 * partCount);
    const std::size_t size = namesAt + 32 * partCount;
    Image img;
    img.bytes.assign(size, 0);
    std::memcpy(&img.bytes[0], "GCTD", 4);
    img.Word(0x08, options.version);
    img.Word(0x0C, static_cast<std::uint32_t>(size));
    img.Word(0x10, n != 0 ? static_cast<std::uint32_t>(nodesAt) : 0);
    img.Word(0x14, static_cast<std::uint32_t>(n));
    img.Word(0x18, p != 0 ? static_cast<std::uint32_t>(primsAt) : 0);
    img.Word(0x1C, static_cast<std::uint32_t>(p));
    img.Word(0x20, n + p != 0 ? static_cast<std::uint32_t>(boundsAt) : 0);
    img.Word(0x24, p != 0 ? static_cast<std::uint32_t>(boundsAt + 32 * n) : 0);
    img.Word(0x28, vectors.empty() ? 0 : static_cast<std::uint32_t>(vectorsAt));
    Box all;
    for (const Box& b : bounds)
        all.Add(b);
    img.Word(0x30, mesh.typeMask != 0 ? mesh.typeMask : all.mask);
    img.Word(0x34, StackNeed(nodes));
    if (!bounds.empty())
    {
        const GctdFloat3 c = all.Centre(), h = all.Half();
        img.Float(0x40, c.x);
        img.Float(0x44, c.y);
        img.Float(0x48, c.z);
        img.Float(0x4C, std::sqrt(Dot(h, h)));
        img.Float(0x50, h.x);
        img.Float(0x54, h.y);
        img.Float(0x58, h.z);
    }
    img.Word(0x60, partCount);
    img.Word(0x64, partCount != 0 ? static_cast<std::uint32_t>(namesAt) : 0);
    img.Word(0x68, mesh.partMatrices.empty() ? 0 : static_cast<std::uint32_t>(matricesAt));
    for (std::uint32_t part = 0; part < partCount; ++part)
        img.bytes[0xA0 + part] = static_cast<std::uint8_t>(partRoots[part]);
    NameKey key;
    NameKey_FromString(mesh.name.c_str(), &key);
    std::memcpy(&img.bytes[0xE0], &key, sizeof key);

    auto writeBounds = [&](std::size_t at, const Box& b, std::uint32_t mask)
    {
        const GctdFloat3 c = b.lo.x <= b.hi.x ? b.Centre() : GctdFloat3{},
                         h = b.lo.x <= b.hi.x ? b.Half() : GctdFloat3{};
        img.Float(at, c.x);
        img.Float(at + 4, c.y);
        img.Float(at + 8, c.z);
        img.Float(at + 12, std::sqrt(Dot(h, h)));
        img.Float(at + 16, h.x);
        img.Float(at + 20, h.y);
        img.Float(at + 24, h.z);
        img.Word(at + 28, mask);
    };
    for (std::size_t i = 0; i < n; ++i)
    {
        img.Word(nodesAt + 16 * i, nodes[i].count);
        img.Word(nodesAt + 16 * i + 4, nodes[i].first);
        img.Word(nodesAt + 16 * i + 8, nodes[i].childA);
        img.Word(nodesAt + 16 * i + 12, nodes[i].childB);
        writeBounds(boundsAt + 32 * i, nodes[i].box, nodes[i].box.mask);
    }
    for (std::size_t i = 0; i < p; ++i)
    {
        for (int w = 0; w < 8; ++w)
            img.Word(primsAt + 32 * i + 4 * w, records[i].words[w]);
        const GctdMeshPrimitive& src = mesh.primitives[order[i]];
        writeBounds(boundsAt + 32 * (n + i), bounds[order[i]],
                    options.version < 0x10004 ? src.attribute : src.typeMask);
    }
    for (std::size_t i = 0; i < vectors.size(); ++i)
    {
        img.Float(vectorsAt + 12 * i, vectors[i].x);
        img.Float(vectorsAt + 12 * i + 4, vectors[i].y);
        img.Float(vectorsAt + 12 * i + 8, vectors[i].z);
    }
    for (std::size_t part = 0; part < mesh.partMatrices.size(); ++part)
        for (int k = 0; k < 16; ++k)
            img.Float(matricesAt + 64 * part + 4 * k, mesh.partMatrices[part][static_cast<std::size_t>(k)]);
    for (std::uint32_t part = 0; part < partCount; ++part)
    {
        NameKey_FromString(mesh.partNames[part].c_str(), &key);
        std::memcpy(&img.bytes[namesAt + 32 * part], &key, sizeof key);
    }

    if (options.bigEndian)
    {
        img.bytes[5] = 1;
        for (std::size_t at = 0x08; at < 0xA0; at += 4)
            img.SwapWord(at);
        img.SwapHalf(0xE0);
        for (std::uint32_t part = 0; part < partCount; ++part)
            img.SwapHalf(namesAt + 32 * part);
        for (std::size_t at = kHeaderSize; at < namesAt; at += 4)
            img.SwapWord(at);
    }
    return img.bytes;
}

namespace gctd_writer
{

bool ParseIndex(const std::string& token, std::size_t vertexCount, std::uint32_t* out)
{
    const std::string head = token.substr(0, token.find('/'));
    char* end = nullptr;
    const long v = std::strtol(head.c_str(), &end, 10);
    if (head.empty() || *end != '\0' || v == 0)
        return false;
    const long index = v > 0 ? v - 1 : static_cast<long>(vertexCount) + v;
    if (index < 0 || static_cast<std::size_t>(index) >= vertexCount)
        return false;
    *out = static_cast<std::uint32_t>(index);
    return true;
}

bool PlanarConvex(const std::array<GctdFloat3, 4>& c)
{
    const GctdFloat3 n = Normalise(Cross(Sub(c[1], c[0]), Sub(c[2], c[0])));
    if (std::fabs(Dot(n, Sub(c[3], c[0]))) > 1e-4f)
        return false;
    for (int i = 0; i < 4; ++i)
    {
        const GctdFloat3 e = Sub(c[(i + 1) % 4], c[i]);
        const GctdFloat3 f = Sub(c[(i + 2) % 4], c[(i + 1) % 4]);
        if (Dot(Cross(e, f), n) <= 0.0f)
            return false;
    }
    return true;
}

bool HasArea(GctdFloat3 a, GctdFloat3 b, GctdFloat3 c)
{
    const GctdFloat3 n = Cross(Sub(b, a), Sub(c, a));
    return Dot(n, n) > 1e-12f;
}

} // namespace gctd_writer

bool GctdMesh_FromObj(const std::string& text, GctdMesh* mesh, std::string* error)
{
    std::vector<GctdFloat3> vertices;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    std::uint32_t part = 0;
    bool anyGroup = false;
    std::map<std::string, std::uint32_t> groups;
    auto fail = [&](const std::string& why)
    {
        *error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    while (std::getline(lines, line))
    {
        ++lineNumber;
        std::istringstream in(line);
        std::string tag;
        if (!(in >> tag) || tag[0] == '#')
            continue;
        if (tag == "v")
        {
            GctdFloat3 v;
            if (!(in >> v.x >> v.y >> v.z) || !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                return fail("a vertex needs three finite numbers");
            vertices.push_back(v);
        }
        else if (tag == "g" || tag == "o")
        {
            std::string name;
            in >> name;
            if (name.empty())
                name = "default";
            if (!anyGroup && !mesh->primitives.empty())
            {
                // Faces before the first group form a part of their own.
                mesh->partNames.push_back("default");
                groups["default"] = 0;
            }
            anyGroup = true;
            auto [it, added] = groups.emplace(name, static_cast<std::uint32_t>(mesh->partNames.size()));
            if (added)
                mesh->partNames.push_back(name);
            if (mesh->partNames.size() > 64)
                return fail("more than 64 groups");
            part = it->second;
        }
        else if (tag == "f")
        {
            std::vector<GctdFloat3> corners;
            std::string token;
            while (in >> token)
            {
                std::uint32_t index;
                if (!gctd_writer::ParseIndex(token, vertices.size(), &index))
                    return fail("a face names a vertex that does not exist: " + token);
                corners.push_back(vertices[index]);
            }
            if (corners.size() < 3)
                return fail("a face needs three corners");
            if (corners.size() == 4)
            {
                const std::array<GctdFloat3, 4> c{corners[0], corners[1], corners[2], corners[3]};
                if (gctd_writer::PlanarConvex(c))
                {
                    mesh->primitives.push_back(GctdMesh_Quad(c[0], c[1], c[2], c[3], 0, 1, part));
                    continue;
                }
            }
            for (std::size_t i = 1; i + 1 < corners.size(); ++i)
                if (gctd_writer::HasArea(corners[0], corners[i], corners[i + 1]))
                    mesh->primitives.push_back(GctdMesh_Triangle(corners[0], corners[i], corners[i + 1], 0, 1, part));
        }
    }
    return true;
}
