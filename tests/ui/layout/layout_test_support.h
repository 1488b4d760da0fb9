// Shared pieces of the layout tests: a layout manager without a resource loader (every request fails
// at once, so slot states stay where the manager put them) over a fresh task registry and service
// table, and the small layout the instance and object tests attach.
#pragma once

#include "core/service_table.h"
#include "core/task_registry.h"
#include "layout_writer.h"
#include "ui/layout/layout_manager.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

class LayoutManagerTestBase : public testing::Test
{
protected:
    void SetUp() override
    {
        TaskRegistry_Init();
        ServiceTable_Forget();
        manager = new SBLayoutManager;
        ASSERT_EQ(SBLayout_Init(manager), S_OK);
    }
    void TearDown() override { delete manager; }

    SBLayoutManager* manager = nullptr;
};

// One element with patterns 5 (20 frames) and 9 (40 frames) and two sprite nodes: a 64x32 root with
// an 8x8 child.
inline std::vector<std::uint8_t> LayoutTest_TwoPatternImage(bool bigEndian)
{
    LayoutSpec spec;
    LayoutElementSpec& element = spec.parts.emplace_back().elements.emplace_back();
    element.patterns = {{5, 20}, {9, 40}};
    LayoutNodeSpec root = LayoutNode_Plain(1, 64, 32, 2);
    root.children = {LayoutNode_Plain(2, 8, 8, 2)};
    element.roots = {root};
    return LayoutWriter_Build(spec, bigEndian);
}
