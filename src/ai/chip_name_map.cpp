#include "ai/chip_name_map.h"

#include "ai/chip_name_table.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

namespace chip_name_map
{

constexpr int CompareNames(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const auto ca = static_cast<unsigned char>(*a);
        const auto cb = static_cast<unsigned char>(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

inline constexpr int kNone = -1;
inline constexpr int kHeader = -2;

struct NodeShape
{
    int parent = kNone;
    int left = kNone;
    int right = kNone;
    std::int32_t colour = kRBBlack;
};

struct TreeShape
{
    std::array<NodeShape, kChipNameCount> nodes{};
    int root = kNone;
    int leftmost = kNone;
    int rightmost = kNone;
};

// The subtree of the sorted range [lo, hi): its middle name is the root. Every leaf then lies on
// the last or second-to-last level; the nodes of an incomplete last level are red, all others
// black, which gives every path from the root the same number of black nodes.
constexpr int Build(TreeShape& shape, const std::array<int, kChipNameCount>& order, int lo, int hi, int parent,
                    int depth, int lastDepth, bool lastLevelFull)
{
    if (lo >= hi)
        return kNone;
    const int mid = lo + (hi - lo) / 2;
    const int id = order[static_cast<std::size_t>(mid)];
    NodeShape& node = shape.nodes[static_cast<std::size_t>(id)];
    node.parent = parent;
    node.colour = (depth == lastDepth && !lastLevelFull) ? kRBRed : kRBBlack;
    node.left = Build(shape, order, lo, mid, id, depth + 1, lastDepth, lastLevelFull);
    node.right = Build(shape, order, mid + 1, hi, id, depth + 1, lastDepth, lastLevelFull);
    return id;
}

constexpr TreeShape MakeShape()
{
    std::array<int, kChipNameCount> order{};
    for (int i = 0; i < kChipNameCount; ++i)
        order[static_cast<std::size_t>(i)] = i;
    std::sort(order.begin(), order.end(),
              [](int a, int b) { return CompareNames(ChipNameTable[a], ChipNameTable[b]) < 0; });
    TreeShape shape;
    int lastDepth = 0;
    while ((2 << lastDepth) - 1 < kChipNameCount)
        ++lastDepth;
    const bool full = (2 << lastDepth) - 1 == kChipNameCount;
    shape.root = Build(shape, order, 0, kChipNameCount, kHeader, 0, lastDepth, full);
    shape.leftmost = order.front();
    shape.rightmost = order.back();
    return shape;
}

inline constexpr TreeShape kShape = MakeShape();

constexpr bool NamesDistinctAndSorted()
{
    // The build links every node only because the names are pairwise distinct.
    std::array<int, kChipNameCount> order{};
    for (int i = 0; i < kChipNameCount; ++i)
        order[static_cast<std::size_t>(i)] = i;
    std::sort(order.begin(), order.end(),
              [](int a, int b) { return CompareNames(ChipNameTable[a], ChipNameTable[b]) < 0; });
    for (int i = 1; i < kChipNameCount; ++i)
        if (CompareNames(ChipNameTable[order[static_cast<std::size_t>(i - 1)]],
                         ChipNameTable[order[static_cast<std::size_t>(i)]]) >= 0)
            return false;
    return true;
}
static_assert(NamesDistinctAndSorted(), "chip names must be pairwise distinct");

constexpr RBTreeLinks* Link(int index);

template <std::size_t... I>
constexpr std::array<ChipNameNode, kChipNameCount> MakeNodes(std::index_sequence<I...>);

} // namespace chip_name_map

namespace chip_name_map
{

// Declared first so that the nodes and the header can point at each other in their initialisers.
extern std::array<ChipNameNode, kChipNameCount> g_chipNameNodeArray;

constexpr RBTreeLinks* Link(int index)
{
    if (index == kNone)
        return nullptr;
    if (index == kHeader)
        return &ChipNameMap.links;
    return &g_chipNameNodeArray[static_cast<std::size_t>(index)].links;
}

template <std::size_t... I>
constexpr std::array<ChipNameNode, kChipNameCount> MakeNodes(std::index_sequence<I...>)
{
    return {ChipNameNode{
        {Link(kShape.nodes[I].parent), Link(kShape.nodes[I].left), Link(kShape.nodes[I].right), kShape.nodes[I].colour},
        ChipNameTable[I],
        &g_chipNameNodeArray[I],
        ChipNameTable[I],
        static_cast<std::uint32_t>(I)}...};
}

} // namespace chip_name_map

constinit RBTreeHeader ChipNameMap = {{chip_name_map::Link(chip_name_map::kShape.root),
                                       chip_name_map::Link(chip_name_map::kShape.leftmost),
                                       chip_name_map::Link(chip_name_map::kShape.rightmost), kRBRed},
                                      kChipNameCount};

constinit std::array<ChipNameNode, kChipNameCount> chip_name_map::g_chipNameNodeArray =
    chip_name_map::MakeNodes(std::make_index_sequence<kChipNameCount>{});

namespace chip_name_map
{

// The exit routine: registered with the map, run at program exit.
struct ChipNameMapExit
{
    ~ChipNameMapExit() { ChipNameMap_Clear(); }
};
constinit ChipNameMapExit g_exit;

} // namespace chip_name_map

const ChipNameNode* ChipNameMap_Find(const char* name)
{
    // The names are unique, so the descent can stop at the first equal key; strcmp orders by unsigned
    // bytes, the map's order.
    if (name == nullptr)
        return nullptr;
    const RBTreeLinks* at = ChipNameMap.links.parent;
    while (at != nullptr)
    {
        const auto* node = reinterpret_cast<const ChipNameNode*>(at);
        const int order = std::strcmp(node->key, name);
        if (order == 0)
            return node->value;
        at = order < 0 ? at->right : at->left;
    }
    return nullptr;
}

ChipNameNode* ChipNameMap_Nodes()
{
    return chip_name_map::g_chipNameNodeArray.data();
}

void ChipNameMap_Clear()
{
    if (ChipNameMap.count == 0)
        return;
    Tree_UnlinkAll(&ChipNameMap, ChipNameMap.links.parent);
    RBTree_Init(&ChipNameMap);
}
