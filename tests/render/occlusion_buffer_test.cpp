// The software occlusion buffer: the occlusion matrix, rasterising occluder quads into per-thread
// grids, merging them, and the box, sphere and rectangle tests.
#include "core/heap.h"
#include "render/occlusion_buffer.h"
#include "stage/automatic_door.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{

// A perspective projection in the row-vector convention (view space looks down -z).
Mat44 Projection()
{
    Mat44 p{};
    const float e = 1.0f / std::tan(0.6545f / 2.0f);
    p.r[0] = {e / (16.0f / 9.0f), 0, 0, 0};
    p.r[1] = {0, e, 0, 0};
    p.r[2] = {0, 0, -1.0001f, -1};
    p.r[3] = {0, 0, -1.0001f, 0};
    return p;
}

class OcclusionTest : public ::testing::Test
{
protected:
    void Start(int threads)
    {
        grids_.reset(new float[static_cast<std::size_t>(threads) * kOcclusionGridBytes / 4 + 32]);
        OcclusionBuffer_Clear(&buffer_);
        ASSERT_EQ(OcclusionBuffer_Init(threads, grids_.get(), &buffer_), S_OK);
        OcclusionBuffer_ResetCounts(&buffer_);
    }
    void TearDown() override { OcclusionBuffer_Release(&buffer_); }

    // A wall facing the camera at depth z, covering [-w, w] x [-h, h] in view space.
    static OccluderQuad Wall(float z, float w, float h, bool facing = true)
    {
        OccluderQuad q{1, {{-w, h, z, 1}, {-w, -h, z, 1}, {w, -h, z, 1}, {w, h, z, 1}}};
        if (!facing)
            std::swap(q.corners[1], q.corners[3]);
        return q;
    }
    void RunPhase()
    {
        for (int g = 0; g < buffer_.threadCount; ++g)
            OcclusionBuffer_RasterJob(&buffer_, static_cast<std::uint32_t>(g), 0);
        for (int s = 0; s < buffer_.threadCount; ++s)
            OcclusionBuffer_MergeJob(&buffer_, static_cast<std::uint32_t>(s), 0);
    }
    int Box(float z) // a unit cube straight ahead at depth z
    {
        return OcclusionBuffer_TestBox(&buffer_, {0, 0, z, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0});
    }

    OcclusionBuffer buffer_{};
    std::unique_ptr<float[]> grids_;
};

TEST_F(OcclusionTest, TheMatrixMapsTheFrustumOntoTheGrid)
{
    const Mat44 m = OcclusionBuffer_Matrix(Projection());
    // A point on the view axis lands in the middle; z over w is 1/w.
    const Vec4 centre = {0, 0, -10, 1};
    const float x = centre.x * m.r[0].x + centre.y * m.r[1].x + centre.z * m.r[2].x + m.r[3].x;
    const float y = centre.x * m.r[0].y + centre.y * m.r[1].y + centre.z * m.r[2].y + m.r[3].y;
    const float z = centre.x * m.r[0].z + centre.y * m.r[1].z + centre.z * m.r[2].z + m.r[3].z;
    const float w = centre.x * m.r[0].w + centre.y * m.r[1].w + centre.z * m.r[2].w + m.r[3].w;
    EXPECT_FLOAT_EQ(x / w, 128.0f);
    EXPECT_FLOAT_EQ(y / w, 56.0f);
    EXPECT_FLOAT_EQ(z / w, 0.1f);
}

TEST_F(OcclusionTest, AWallHidesWhatLiesBehindItAndNothingInFront)
{
    for (int threads : {1, 3})
    {
        Start(threads);
        const OccluderQuad wall = Wall(-10.0f, 20.0f, 20.0f);
        OcclusionBuffer_Build(&buffer_, 1.0f, Projection(), &wall, 1);
        EXPECT_EQ(buffer_.vertexCount.load(), 6);
        RunPhase();
        EXPECT_EQ(Box(-30.0f), 0) << threads << " threads: behind the wall";
        EXPECT_EQ(Box(-5.0f), 1) << threads << " threads: in front of it";
        EXPECT_EQ(OcclusionBuffer_TestSphere(&buffer_, {0, 0, -30, 1}, {2, 2, 2, 0}), 0);
        EXPECT_EQ(OcclusionBuffer_TestSphere(&buffer_, {0, 0, -6, 1}, {2, 2, 2, 0}), 1);
        OcclusionBuffer_Release(&buffer_);
    }
}

TEST_F(OcclusionTest, OnlyTheFacingWindingIsRasterisedButDoorsWorkFromBothSides)
{
    Start(1);
    const OccluderQuad back = Wall(-10.0f, 20.0f, 20.0f, false);
    OcclusionBuffer_Build(&buffer_, 1.0f, Projection(), &back, 1);
    RunPhase();
    EXPECT_EQ(Box(-30.0f), 1) << "a wall seen from behind hides nothing";
    OcclusionBuffer_ResetCounts(&buffer_);
    OcclusionBuffer_AddDoubleSided(&buffer_, back.corners);
    EXPECT_EQ(buffer_.vertexCount.load(), 12);
    RunPhase();
    EXPECT_EQ(Box(-30.0f), 0);
}

TEST_F(OcclusionTest, ObjectsAtTheNearPlaneOrOffTheGridNeedNoGrid)
{
    Start(1);
    const OccluderQuad wall = Wall(-10.0f, 200.0f, 200.0f);
    OcclusionBuffer_Build(&buffer_, 1.0f, Projection(), &wall, 1);
    RunPhase();
    EXPECT_EQ(Box(-1.5f), 1) << "reaches the near plane";
    EXPECT_EQ(OcclusionBuffer_TestSphere(&buffer_, {0, 0, -1.5f, 1}, {1, 1, 1, 0}), 1);
    // A box far to the side clamps to an empty range: hidden (the frustum test comes first).
    EXPECT_EQ(OcclusionBuffer_TestBox(&buffer_, {5000, 0, -30, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}), 0);
    EXPECT_EQ(OcclusionBuffer_TestRect(&buffer_, {10, 10, 0, 0}, {10, 40, 1, 0}, buffer_.grid), 0) << "zero width";
}

TEST_F(OcclusionTest, AWallCrossingTheNearPlaneIsClippedNotDropped)
{
    Start(1);
    // A floor-to-ceiling wall running from behind the camera to depth -40, seen at an angle.
    OccluderQuad wall{1, {{-2, 20, 5, 1}, {-2, -20, 5, 1}, {-2, -20, -40, 1}, {-2, 20, -40, 1}}};
    OcclusionBuffer_Build(&buffer_, 1.0f, Projection(), &wall, 1);
    RunPhase();
    int covered = 0;
    for (std::uint32_t i = 0; i < kOcclusionGridBytes / 4; ++i)
        covered += buffer_.grid[i] > 0.0f ? 1 : 0;
    EXPECT_GT(covered, 0);
}

TEST_F(OcclusionTest, QuadsPastTheVertexListAreDroppedWithoutOverrun)
{
    Start(2);
    std::unique_ptr<OccluderQuad[]> quads(new OccluderQuad[1300]);
    for (int i = 0; i < 1300; ++i)
        quads[i] = Wall(-10.0f - static_cast<float>(i) * 0.01f, 1.0f, 1.0f);
    quads[3].enable = 0;
    OcclusionBuffer_Build(&buffer_, 1.0f, Projection(), quads.get(), 1300);
    EXPECT_GE(buffer_.vertexCount.load(), kOcclusionMaxVertices);
    RunPhase(); // reads no more than the 7168 vertices the block holds
    EXPECT_EQ(Box(-60.0f), 0);
}

TEST_F(OcclusionTest, MergeKeepsTheNearestOfEveryGrid)
{
    Start(3);
    std::memset(buffer_.threadGrids[0], 0, kOcclusionGridBytes);
    std::memset(buffer_.threadGrids[1], 0, kOcclusionGridBytes);
    std::memset(buffer_.threadGrids[2], 0, kOcclusionGridBytes);
    buffer_.threadGrids[0][5] = 0.25f;
    buffer_.threadGrids[1][5] = 0.5f;
    buffer_.threadGrids[2][kOcclusionGridBytes / 4 - 1] = 0.125f;
    for (int s = 0; s < 3; ++s)
        OcclusionBuffer_MergeJob(&buffer_, static_cast<std::uint32_t>(s), 0);
    EXPECT_FLOAT_EQ(buffer_.grid[5], 0.5f);
    EXPECT_FLOAT_EQ(buffer_.grid[kOcclusionGridBytes / 4 - 1], 0.125f);
    EXPECT_FLOAT_EQ(buffer_.grid[6], 0.0f);
    OcclusionBuffer_MergeJob(&buffer_, 50, 0); // a stripe past the grid does nothing
}

TEST_F(OcclusionTest, DoorsOccludeFromBothSidesInViewSpaceAndTheListStopsAt2048)
{
    Start(1);
    AutomaticDoor_ClearAll();
    // Door "entities" are only keys of the door table here.
    std::vector<char> keys(kOcclusionMaxDoors + 2);
    std::vector<Entity*> doors;
    for (char& k : keys)
        doors.push_back(reinterpret_cast<Entity*>(&k));
    // The door's face in world space; the view moves the world 20 units away along -z.
    const OccluderQuad face = Wall(0.0f, 20.0f, 20.0f, false);
    ASSERT_TRUE(AutomaticDoor_SetOccluder(doors[0], face.corners, 1u));
    EXPECT_FALSE(AutomaticDoor_OccluderQuad(doors[0], 1, nullptr) != 0) << "not set up for view 1";
    Mat44 view;
    Mat44_SetIdentity(&view);
    view.r[3] = {0, 0, -20, 1};
    OcclusionBuffer_Build(&buffer_, 1.0f, Projection(), nullptr, 0);
    OcclusionBuffer_AddDoorQuads(&buffer_, view, 0, doors.data(), 1);
    EXPECT_EQ(buffer_.vertexCount.load(), 12) << "both windings";
    RunPhase();
    EXPECT_EQ(Box(-40.0f), 0) << "the door faces away, yet hides what is behind it";
    EXPECT_EQ(Box(-10.0f), 1);

    // Only the first 2048 doors of a list are read.
    OcclusionBuffer_ResetCounts(&buffer_);
    AutomaticDoor_ClearAll();
    const OccluderQuad tiny = Wall(-5.0f, 0.01f, 0.01f);
    for (int i = 0; i < kAutomaticDoorOccluders; ++i)
        ASSERT_TRUE(AutomaticDoor_SetOccluder(doors[static_cast<std::size_t>(i) + 2], tiny.corners, 1u));
    EXPECT_FALSE(AutomaticDoor_SetOccluder(doors[0], tiny.corners, 1u)) << "the table is full";
    OcclusionBuffer_AddDoorQuads(&buffer_, view, 0, doors.data(), static_cast<int>(doors.size()));
    EXPECT_LE(buffer_.vertexCount.load(), kOcclusionMaxDoors * 12);
    AutomaticDoor_ClearAll();
}

// The rectangle test as a plain loop: the clamped rectangle's depths compared one at a time.
int PlainTestRect(const float* grid, Vec4 m, Vec4 big)
{
    auto clampTo = [](float v, int high)
    { return static_cast<int>(std::min(std::max(v, 0.0f), static_cast<float>(high))); };
    const int x0 = clampTo(std::floor(m.x), kOcclusionColumns);
    const int y0 = clampTo(std::floor(m.y), kOcclusionRows);
    const int x1 = clampTo(std::ceil(big.x), kOcclusionColumns);
    const int y1 = clampTo(std::ceil(big.y), kOcclusionRows);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (grid[y * kOcclusionColumns + x] < big.z)
                return 1;
    return 0;
}

constexpr int kGridFloats = kOcclusionColumns * kOcclusionRows;

// One near texel on a grid of far ones, put on every texel of a rectangle and of the ring around it:
// rectangles at every lane offset, of widths around the vector steps and up to whole rows, and of
// heights around the rows decided together, at the grid's edges too. Only a texel inside shows, and
// NaN depths around it never hide it.
TEST(OcclusionRectTest, EveryTexelOfTheRectangleAndNoneBesideItDecides)
{
    EXPECT_EQ(OcclusionBuffer_TestRect(nullptr, {0, 0, 0, 0}, {256, 112, 0.5f, 0}, nullptr), 1) << "no grid";
    for (float far : {1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        std::vector<float> grid(kGridFloats, far);
        for (int x0 : {0, 1, 2, 3, 6, 29, 200, 224, 252, 255})
            for (int width : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 36, 63, 64, 65, 100, 256})
                for (int y0 : {0, 50, 109})
                    for (int height : {1, 2, 3, 4, 5, 9})
                    {
                        const int x1 = std::min(x0 + width, kOcclusionColumns);
                        const int y1 = std::min(y0 + height, kOcclusionRows);
                        const Vec4 m{static_cast<float>(x0), static_cast<float>(y0), 0, 0};
                        const Vec4 big{static_cast<float>(x1), static_cast<float>(y1), 0.5f, 0};
                        ASSERT_EQ(OcclusionBuffer_TestRect(nullptr, m, big, grid.data()), 0)
                            << x0 << "," << y0 << " " << x1 << "," << y1 << " all far " << far;
                        for (int y = std::max(y0 - 1, 0); y <= std::min(y1, kOcclusionRows - 1); ++y)
                            for (int x = std::max(x0 - 1, 0); x <= std::min(x1, kOcclusionColumns - 1); ++x)
                            {
                                float& texel = grid[static_cast<std::size_t>(y * kOcclusionColumns + x)];
                                texel = 0.25f;
                                const int inside = x >= x0 && x < x1 && y >= y0 && y < y1 ? 1 : 0;
                                const int got = OcclusionBuffer_TestRect(nullptr, m, big, grid.data());
                                texel = far;
                                ASSERT_EQ(got, inside) << x0 << "," << y0 << " " << x1 << "," << y1 << " near texel at "
                                                       << x << "," << y << " among " << far;
                            }
                    }
    }
}

// Random grids and rectangles against the plain loop: corners off the grid, fractional, inverted or
// empty; depths and nearest 1/w equal, signed zeros, infinities and NaN; few or many near texels.
TEST(OcclusionRectTest, RandomGridsAndRectanglesAnswerAsThePlainLoop)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float values[] = {-kInf,
                            -1.0f,
                            -0.0f,
                            0.0f,
                            0.25f,
                            0.5f,
                            std::nextafter(0.5f, 1.0f),
                            1.0f,
                            kInf,
                            std::numeric_limits<float>::quiet_NaN()};
    std::mt19937 random(20261218);
    auto pick = [&] { return values[random() % std::size(values)]; };
    auto coordinate = [&](float low, float high)
    {
        const float v = std::uniform_real_distribution<float>(low, high)(random);
        return random() % 3 == 0 ? std::round(v) : v;
    };
    std::vector<float> grid(kGridFloats);
    int visible = 0;
    for (int round = 0; round < 400; ++round)
    {
        // The share of texels drawn from every value; the rest are far.
        const unsigned share[] = {0, 1, 16, 256, 4096};
        const unsigned mixed = share[random() % std::size(share)];
        for (float& d : grid)
            d = random() % 4096 < mixed ? pick() : (random() % 2 == 0 ? kInf : 2.0f);
        for (int i = 0; i < 50; ++i)
        {
            Vec4 m{coordinate(-30.0f, 290.0f), coordinate(-30.0f, 145.0f), 0, 0};
            Vec4 big{coordinate(-30.0f, 290.0f), coordinate(-30.0f, 145.0f), pick(), 0};
            if (random() % 4 != 0) // most rectangles the right way round
            {
                if (m.x > big.x)
                    std::swap(m.x, big.x);
                if (m.y > big.y)
                    std::swap(m.y, big.y);
            }
            const int want = PlainTestRect(grid.data(), m, big);
            visible += want;
            ASSERT_EQ(OcclusionBuffer_TestRect(nullptr, m, big, grid.data()), want)
                << "round " << round << ": " << m.x << "," << m.y << " " << big.x << "," << big.y << " z " << big.z;
        }
    }
    EXPECT_GT(visible, 2000) << "both answers are tried";
    EXPECT_LT(visible, 18000) << "both answers are tried";
}

TEST_F(OcclusionTest, OneAndEightThreadsGiveTheSameGrid)
{
    std::vector<OccluderQuad> quads;
    for (int i = 0; i < 40; ++i)
        quads.push_back(Wall(-10.0f - static_cast<float>(i), 1.0f + static_cast<float>(i % 7), 2.0f));
    std::vector<float> grids[2];
    int k = 0;
    for (int threads : {1, 8})
    {
        Start(threads);
        OcclusionBuffer_Build(&buffer_, 1.0f, Projection(), quads.data(), static_cast<int>(quads.size()));
        RunPhase();
        grids[k++].assign(buffer_.grid, buffer_.grid + kOcclusionGridBytes / 4);
        OcclusionBuffer_Release(&buffer_);
    }
    EXPECT_EQ(grids[0], grids[1]);
}

} // namespace
