// The node hierarchy of a loaded model as the animation core reads it: node records with their rest
// pose, links and parents, the per-node rest-pose table, the inverse bind matrices and the sorted
// node-name table. Until models load, whoever builds a model (the tests, the demo) fills these tables;
// the model loader will fill the same record.
//
//   std::int32_t node = NameKeyTable_Find(skeleton->nodeNames, &key);   // -1 when absent
//   const ModelSkeletonNode& n = skeleton->nodes[node];
//   std::uint32_t parent = n.parent;                                    // >= node: no parent
//
// Header-only: the animation core reads skeletons without linking the render layer.
// Thread contract: read-only once the model is loaded.
#pragma once

#include "core/mat44.h"
#include "core/name_key.h"

#include <cstddef>
#include <cstdint>

struct alignas(16) ModelSkeletonNode
{
    std::int16_t firstChild;  // negative: none
    std::int16_t nextSibling; // negative: none
    std::uint16_t nameIndex;  // into the node-name table's keys
    std::uint16_t reserved6;
    std::uint16_t reserved8;
    std::uint16_t stackWord; // bits 0..9 stack depth before the node; bits 10..11 1 + pushes - pops
    std::uint8_t reserved12[4];
    Vec4 restTranslation;
    Quat restRotation;
    std::uint8_t reserved48[12];
    std::uint16_t parent; // an index not below the node's own (0xFFFF) means no parent
    std::uint16_t reserved62;
};
static_assert(sizeof(ModelSkeletonNode) == 64 && offsetof(ModelSkeletonNode, stackWord) == 10 &&
                  offsetof(ModelSkeletonNode, restTranslation) == 16 &&
                  offsetof(ModelSkeletonNode, restRotation) == 32 && offsetof(ModelSkeletonNode, parent) == 60,
              "node records are 64 bytes with the fields where the model format puts them");

struct alignas(16) ModelSkeletonRestPose
{
    Vec4 translation;
    Vec4 reserved;
};
static_assert(sizeof(ModelSkeletonRestPose) == 32, "rest-pose entries are 32 bytes");

// Sorted keys (NameKey_Less order) and the 16-bit value stored for each.
struct NameKeyTable
{
    std::uint32_t count;
    const NameKey* keys;
    const std::uint16_t* values;
};

struct ModelSkeleton
{
    std::uint32_t nodeCount;
    const ModelSkeletonNode* nodes;
    const std::uint8_t* nodeFlags; // bit 0 push the matrix stack before the node, bit 1 pop after
    const ModelSkeletonRestPose* restPose;
    const Mat44* inverseBind; // its presence marks a skeleton that players may place
    const NameKeyTable* nodeNames;
    std::uint32_t key; // compared by the model-animation binding cache
};

// Binary search of the key among the table's sorted keys; the stored value, -1 when absent or when
// the table has no keys.
inline std::int32_t NameKeyTable_Find(const NameKeyTable* table, const NameKey* key)
{
    if (table == nullptr || table->keys == nullptr || table->count == 0)
        return -1;
    std::uint32_t low = 0, high = table->count;
    while (low < high)
    {
        const std::uint32_t mid = low + (high - low) / 2;
        if (NameKey_Less(table->keys[mid], *key))
            low = mid + 1;
        else
            high = mid;
    }
    if (low < table->count && NameKey_Equal(table->keys[low], *key))
        return table->values[low];
    return -1;
}

// The node's name key, or null when the node or its name index is out of range.
inline const NameKey* ModelSkeleton_NodeName(const ModelSkeleton* skeleton, std::uint32_t node)
{
    if (skeleton == nullptr || node >= skeleton->nodeCount || skeleton->nodeNames == nullptr ||
        skeleton->nodeNames->keys == nullptr || skeleton->nodes[node].nameIndex >= skeleton->nodeNames->count)
        return nullptr;
    return &skeleton->nodeNames->keys[skeleton->nodes[node].nameIndex];
}
