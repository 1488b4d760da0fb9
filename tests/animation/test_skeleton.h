// A model skeleton built in a test or fuzz target: named nodes with parents and rest poses, their
// sorted name keys and identity inverse binds, all owned by the object.
#pragma once

#include "core/mat44.h"
#include "core/name_key.h"
#include "render/model_skeleton.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace motiontest
{

// A skeleton of named nodes; parent -1 for none. Node records, rest table, keys and inverse binds
// live in the object.
class TestSkeleton
{
public:
    struct Node
    {
        std::string name;
        int parent;
        Vec4 rest;
        Quat rotation = Quat{0.0f, 0.0f, 0.0f, 1.0f};
    };

    explicit TestSkeleton(const std::vector<Node>& nodes, bool placeable = true)
    {
        const std::size_t n = nodes.size();
        records_.resize(n);
        rest_.resize(n);
        binds_.resize(n);
        std::vector<std::pair<NameKey, std::uint16_t>> keyed;
        for (std::size_t i = 0; i < n; ++i)
        {
            NameKey key;
            NameKey_FromString(nodes[i].name.c_str(), &key);
            keyed.push_back({key, static_cast<std::uint16_t>(i)});
        }
        std::sort(keyed.begin(), keyed.end(),
                  [](const auto& a, const auto& b) { return NameKey_Less(a.first, b.first); });
        for (std::size_t k = 0; k < n; ++k)
        {
            keys_.push_back(keyed[k].first);
            values_.push_back(keyed[k].second);
            records_[keyed[k].second].nameIndex = static_cast<std::uint16_t>(k);
        }
        for (std::size_t i = 0; i < n; ++i)
        {
            ModelSkeletonNode& r = records_[i];
            r.firstChild = -1;
            r.nextSibling = -1;
            r.parent = nodes[i].parent < 0 ? 0xFFFF : static_cast<std::uint16_t>(nodes[i].parent);
            r.restTranslation = nodes[i].rest;
            r.restRotation = nodes[i].rotation;
            rest_[i].translation = nodes[i].rest;
            Mat44_SetIdentity(&binds_[i]);
        }
        // Children linked in index order: the first child, then its next siblings.
        for (std::size_t i = n; i-- > 0;)
        {
            const int p = nodes[i].parent;
            if (p < 0)
                continue;
            records_[i].nextSibling = records_[static_cast<std::size_t>(p)].firstChild;
            records_[static_cast<std::size_t>(p)].firstChild = static_cast<std::int16_t>(i);
        }
        table_ = NameKeyTable{static_cast<std::uint32_t>(n), keys_.data(), values_.data()};
        skeleton_ = ModelSkeleton{static_cast<std::uint32_t>(n),       records_.data(), nullptr, rest_.data(),
                                  placeable ? binds_.data() : nullptr, &table_,         0};
    }
    TestSkeleton(const TestSkeleton&) = delete;
    TestSkeleton& operator=(const TestSkeleton&) = delete;

    const ModelSkeleton* get() const { return &skeleton_; }
    ModelSkeletonNode& node(std::size_t i) { return records_[i]; }

private:
    std::vector<ModelSkeletonNode> records_;
    std::vector<ModelSkeletonRestPose> rest_;
    std::vector<Mat44> binds_;
    std::vector<NameKey> keys_;
    std::vector<std::uint16_t> values_;
    NameKeyTable table_{};
    ModelSkeleton skeleton_{};
};

} // namespace motiontest
