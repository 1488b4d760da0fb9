// The screen sprite queue: records carved from the sprite buffer, anchors, rotation, the sorted and
// batched draw, and the immediate screen quad.
#include "render/lifecycle_test_support.h"
#include "render/sprite_queue.h"

#include <cmath>
#include <vector>

namespace rendertest
{
namespace
{

class SpriteQueueTest : public LifecycleTest
{
protected:
    void SetUp() override
    {
        LifecycleTest::SetUp();
        ASSERT_EQ(PacketBuffer_Create(), S_OK);
        EXPECT_EQ(PacketBuffer_Create(), E_FAIL) << "the buffer exists already";
        Device_FrameReset();
    }
    void TearDown() override
    {
        PacketBuffer_Release();
        LifecycleTest::TearDown();
    }
    static const SpriteRecord* At(int index)
    {
        const SpriteRecord* r = Sprites_Head();
        for (int i = 0; i < index && r != nullptr; ++i)
            r = r->next;
        return r;
    }
};

TEST_F(SpriteQueueTest, AnchorsPlaceTheRectangleAroundThePoint)
{
    struct Case
    {
        std::uint32_t anchor;
        float x0, y0;
    };
    // A 40 x 20 sprite at (100, 50): anchor i takes ((i mod 3) / 2, (i div 3) / 2) of the size.
    const Case cases[] = {{0, 100, 50}, {4, 80, 40}, {8, 60, 30}, {2, 60, 50}, {6, 100, 30}, {12, 100, 50}};
    SpriteTexture tex{3, 40, 20, {0, 0, 1, 1}};
    const SpritePoint at{100, 50, 0xFF00FF00u};
    for (const Case& c : cases)
    {
        Sprites_Reset();
        Sprite_Add(&tex, &at, 0, c.anchor);
        const SpriteRecord* r = Sprites_Head();
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->pointCount, 2u);
        const SpritePoint* p = SpriteRecord_Points(r);
        EXPECT_FLOAT_EQ(p[0].x, c.x0) << "anchor " << c.anchor;
        EXPECT_FLOAT_EQ(p[0].y, c.y0) << "anchor " << c.anchor;
        EXPECT_FLOAT_EQ(p[1].x, c.x0 + 40) << "anchor " << c.anchor;
        EXPECT_FLOAT_EQ(p[1].y, c.y0 + 20) << "anchor " << c.anchor;
        EXPECT_EQ(p[1].colour, 0xFF00FF00u);
        EXPECT_EQ(r->slot, 3);
        EXPECT_EQ(r->shader, kSpriteShader);
    }
}

TEST_F(SpriteQueueTest, AQuarterTurnRotatesTheCornersAboutTheOrigin)
{
    SpriteTexture tex{0, 10, 4, {0, 0, 1, 1}};
    const SpritePoint at{2, 1, 0xFFFFFFFFu};
    Sprite_Add(&tex, &at, 7, 16384u << 16);
    const SpriteRecord* r = Sprites_Head();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->pointCount, 4u);
    EXPECT_EQ(r->sortKey >> 16, 7u);
    const SpritePoint* p = SpriteRecord_Points(r);
    // (x0, y0) = (2, 1) turns to (-1, 2); (x1, y1) = (12, 5) to (-5, 12).
    EXPECT_NEAR(p[0].x, -1.0f, 1e-4f);
    EXPECT_NEAR(p[0].y, 2.0f, 1e-4f);
    EXPECT_NEAR(p[2].x, -5.0f, 1e-4f);
    EXPECT_NEAR(p[2].y, 12.0f, 1e-4f);
}

TEST_F(SpriteQueueTest, TheBufferTakes1024RecordsAFrame)
{
    SpriteTexture tex{0, 4, 4, {0, 0, 1, 1}};
    const SpritePoint quad[4] = {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};
    for (int i = 0; i < 1024; ++i)
        Sprite_Add(&tex, quad, 0, kSpriteFlagQuad);
    EXPECT_EQ(Sprites_Count(), 1024u);
    const SpriteRecord* last = At(1023);
    Sprite_Add(&tex, quad, 0, kSpriteFlagQuad);
    EXPECT_EQ(Sprites_Count(), 1024u) << "the 1025th queues nothing";
    EXPECT_EQ(At(1023), last);
    EXPECT_EQ(last->next, nullptr);
    Device_FrameReset();
    EXPECT_EQ(Sprites_Count(), 0u);
    EXPECT_EQ(Sprites_Head(), nullptr);
}

TEST_F(SpriteQueueTest, EqualTextureAndBlendShareOneBatchAcrossLayers)
{
    Device_SetRenderTarget(0, 0);
    D3D9Host_ResetCounters(device);
    SpriteTexture a{1, 8, 8, {0, 0, 1, 1}};
    SpriteTexture b{2, 8, 8, {0, 0, 1, 1}};
    const SpritePoint at{0, 0, 0xFFFFFFFFu};
    Sprite_Add(&a, &at, 2, 0);
    Sprite_Add(&a, &at, 5, 0);
    Sprite_Add(&b, &at, 5, 0x10); // additive
    Sprite_Add(&a, &at, 9, 0x30); // opaque
    Sprites_Flush();
    // Sorted by key (layer high, blend bits low), then slot: (9, opaque a), (5, additive b), (5, a),
    // (2, a) -> runs: opaque a; additive b; alpha a twice (layers 5 and 2 are adjacent).
    EXPECT_EQ(Calls(D3D9Call_DrawIndexedPrimitiveUP), 3u);
    EXPECT_EQ(BucketStateApply_Rows().cull, 2);
    EXPECT_EQ(BucketStateApply_Rows().depth, 3);
}

TEST_F(SpriteQueueTest, NullDescriptionScreenQuadCoversTheTargetWithSlotZero)
{
    Device_SetRenderTarget(0, 0);
    D3D9Host_ResetCounters(device);
    D3D9Host_SetCallLog(device, true);
    const SpritePoint at{0, 0, 0xFFFFFFFFu};
    Screen_DrawQuad(nullptr, &at);
    EXPECT_EQ(Calls(D3D9Call_DrawIndexedPrimitiveUP), 1u);
    EXPECT_EQ(PixelStageBoundId[0], 0);
    D3D9Host_SetCallLog(device, false);
}

} // namespace
} // namespace rendertest
