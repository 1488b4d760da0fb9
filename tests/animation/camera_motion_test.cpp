#include "animation/camera_motion.h"
#include "cmtp_writer.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// Keys must sit on 16-byte boundaries: the image is copied into aligned storage.
struct AlignedImage
{
    explicit AlignedImage(const std::vector<std::uint8_t>& bytes) : words((bytes.size() + 15) / 16)
    {
        std::memcpy(words.data(), bytes.data(), bytes.size());
        size = bytes.size();
    }
    std::uint8_t* data() { return reinterpret_cast<std::uint8_t*>(words.data()); }
    struct alignas(16) Block
    {
        std::uint8_t b[16];
    };
    std::vector<Block> words;
    std::size_t size = 0;
};

void ExpectVec(const Vec4& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-4f) << what;
    EXPECT_NEAR(v.y, y, 1e-4f) << what;
    EXPECT_NEAR(v.z, z, 1e-4f) << what;
}

TEST(CameraMotion, BigAndLittleEndianFilesSampleAlikeAndVersionOnePlaysTheRotationForm)
{
    const CmtpTrackSpec lookAt{2.0f, kCmtpFormLookAt, {{0, 1, -2, 0.7f, 0, 1, 0, 0}, {2, 1, -2, 0.9f, 2, 1, 0, 0}}};
    for (bool big : {false, true})
    {
        AlignedImage image(CmtpWriter_Build({lookAt}, big, 0x20000));
        CameraMotion* motion = Cmtp_Create(image.data(), image.size);
        ASSERT_NE(motion, nullptr) << big;
        ASSERT_EQ(motion->trackCount, 1u);
        EXPECT_FLOAT_EQ(motion->tracks[0].entry->timeScale, 2.0f);
        EXPECT_EQ(image.data()[5], 0) << "the big-endian flag is cleared once swapped";
        CameraPose pose{};
        Cmtp_SampleTrack(&pose, motion->tracks[0], 0.5f);
        ExpectVec(pose.eye, 1, 1, -2, "eye halfway");
        ExpectVec(pose.target, 1, 1, 0, "target halfway");
        ExpectVec(pose.up, 0, 1, 0, "straight ahead along +Z, roll 0");
        EXPECT_NEAR(pose.fieldOfView, 0.8f, 1e-5f);
        // Clamped: below 0 is key 0, beyond the end is the last key exactly.
        Cmtp_SampleTrack(&pose, motion->tracks[0], -3.0f);
        ExpectVec(pose.eye, 0, 1, -2, "before the start");
        Cmtp_SampleTrack(&pose, motion->tracks[0], 9.0f);
        ExpectVec(pose.eye, 2, 1, -2, "after the end");
        EXPECT_NEAR(pose.fieldOfView, 0.9f, 1e-5f);
        Cmtp_Destroy(motion);
    }
    // Version 1, big-endian: the look-at flags are forgotten, the keys read as position and quaternion.
    AlignedImage old(CmtpWriter_Build({lookAt}, true, 0x10000));
    CameraMotion* motion = Cmtp_Create(old.data(), old.size);
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->tracks[0].entry->flags, 0u);
    Cmtp_Destroy(motion);
    // Little-endian version 1 is used exactly as stored, flags included.
    AlignedImage little(CmtpWriter_Build({lookAt}, false, 0x10000));
    motion = Cmtp_Create(little.data(), little.size);
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->tracks[0].entry->flags, kCmtpFormLookAt);
    Cmtp_Destroy(motion);
}

TEST(CameraMotion, RollTurnsTheUpVectorAndQuaternionFormsPlaceTheTarget)
{
    // Roll interpolated before the up vector is built: halfway between 0 and pi is a quarter turn.
    const CmtpTrackSpec roll{1.0f, kCmtpFormLookAt, {{0, 0, 0, 1, 0, 0, 1, 0}, {0, 0, 0, 1, 0, 0, 1, 3.14159265f}}};
    // Rotation form: identity looks along +Z one unit; opposite-sign keys of the same turn blend without a flip.
    const CmtpTrackSpec rotation{1.0f, 0, {{1, 2, 3, 0.5f, 0, 0, 0, 1}, {1, 2, 3, 0.5f, 0, 0, 0, -1}}};
    // Distance form: a quarter turn about Y looks along +X, at the key's distance.
    const float h = std::sqrt(0.5f);
    const CmtpTrackSpec distance{1.0f, kCmtpFormDistance, {{0, 0, 0, 1, 4, 0, h, 0}}};
    const CmtpTrackSpec packed{1.0f, kCmtpFormPacked, {{0, 0, 0, 1, 2, 0, h, 0}}};
    AlignedImage image(CmtpWriter_Build({roll, rotation, distance, packed}, true, 0x20000));
    CameraMotion* motion = Cmtp_Create(image.data(), image.size);
    ASSERT_NE(motion, nullptr);
    ASSERT_EQ(motion->trackCount, 4u);
    CameraPose pose{};
    Cmtp_SampleTrack(&pose, motion->tracks[0], 0.5f);
    EXPECT_NEAR(std::fabs(pose.up.x), 1.0f, 1e-4f) << "a quarter roll lays the up vector sideways";
    EXPECT_NEAR(pose.up.y, 0.0f, 1e-4f);
    Cmtp_SampleTrack(&pose, motion->tracks[1], 0.5f);
    ExpectVec(pose.eye, 1, 2, 3, "rotation eye");
    ExpectVec(pose.target, 1, 2, 4, "one unit ahead");
    ExpectVec(pose.up, 0, 1, 0, "rotation up");
    Cmtp_SampleTrack(&pose, motion->tracks[2], 0.0f);
    ExpectVec(pose.target, 4, 0, 0, "distance form");
    Cmtp_SampleTrack(&pose, motion->tracks[3], 0.0f);
    EXPECT_NEAR(pose.target.x, 2.0f, 1e-3f) << "packed form (16-bit quaternion)";
    EXPECT_NEAR(pose.target.z, 0.0f, 1e-3f);
    Cmtp_Destroy(motion);
}

TEST(CameraMotion, RefusesBadImagesWithoutChangingThem)
{
    const CmtpTrackSpec track{1.0f, 0, {{0, 0, 0, 1, 0, 0, 0, 1}}};
    const std::vector<std::uint8_t> good = CmtpWriter_Build({track}, true, 0x20000);
    struct Case
    {
        const char* what;
        std::size_t offset; // byte to change, or the cut for `cut`
        std::uint8_t value;
        bool cut;
    };
    const Case cases[] = {
        {"wrong magic", 0, 'X', false},
        {"track count beyond the file", 19, 9, false},
        {"no keys", 39, 0, false},
        {"key offset off a 16-byte boundary", 43, 0x34, false},
        {"key offset beyond the file", 41, 0x10, false},
        {"keys cut short", good.size() - 1, 0, true},
        {"header cut short", 31, 0, true},
    };
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> bytes = good;
        if (c.cut)
            bytes.resize(c.offset);
        else
            bytes[c.offset] = c.value;
        AlignedImage image(bytes);
        const std::vector<std::uint8_t> before(image.data(), image.data() + image.size);
        EXPECT_EQ(Cmtp_Create(image.data(), image.size), nullptr) << c.what;
        EXPECT_EQ(std::vector<std::uint8_t>(image.data(), image.data() + image.size), before) << c.what;
    }
    // No tracks at all attaches to an empty track array.
    AlignedImage empty(CmtpWriter_Build({}, false, 0x20000));
    CameraMotion* motion = Cmtp_Create(empty.data(), empty.size);
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->trackCount, 0u);
    Cmtp_Destroy(motion);
}

} // namespace
