#include "animation/camera_motion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace camera_motion_cpp
{

std::uint32_t Read32(const std::uint8_t* at, bool bigEndian)
{
    std::uint32_t v = 0;
    std::memcpy(&v, at, 4);
    return bigEndian ? __builtin_bswap32(v) : v;
}

void Swap32s(std::uint8_t* at, int count)
{
    for (int i = 0; i < count; ++i, at += 4)
    {
        std::uint32_t v = 0;
        std::memcpy(&v, at, 4);
        v = __builtin_bswap32(v);
        std::memcpy(at, &v, 4);
    }
}

void Swap16s(std::uint8_t* at, int count)
{
    for (int i = 0; i < count; ++i, at += 2)
        std::swap(at[0], at[1]);
}

float Float(const std::uint8_t* at)
{
    float v = 0.0f;
    std::memcpy(&v, at, 4);
    return v;
}

Vec4 Load(const std::uint8_t* at)
{
    return {Float(at), Float(at + 4), Float(at + 8), Float(at + 12)};
}

Vec4 Lerp(const Vec4& a, const Vec4& b, float f)
{
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f, a.w + (b.w - a.w) * f};
}

// The quaternion of a key of the track's form (x, y, z, w).
Vec4 Quaternion(const std::uint8_t* key, std::uint32_t form)
{
    if ((form & kCmtpFormDistance) != 0)
    {
        const float x = Float(key + 20), y = Float(key + 24), z = Float(key + 28);
        return {x, y, z, std::sqrt(std::max(0.0f, 1.0f - x * x - y * y - z * z))};
    }
    if ((form & kCmtpFormPacked) != 0)
    {
        std::int16_t q[4];
        std::memcpy(q, key + 24, sizeof q);
        constexpr float kUnit = 1.0f / 16384.0f;
        return {q[0] * kUnit, q[1] * kUnit, q[2] * kUnit, q[3] * kUnit};
    }
    return Load(key + 16);
}

// The form a track's keys are read in: look-at, distance, packed, else rotation (0).
std::uint32_t Form(std::uint32_t flags)
{
    if ((flags & kCmtpFormLookAt) != 0)
        return kCmtpFormLookAt;
    if ((flags & kCmtpFormDistance) != 0)
        return kCmtpFormDistance;
    return flags & kCmtpFormPacked;
}

} // namespace camera_motion_cpp

HRESULT Cmtp_Attach(CameraMotion* motion, std::uint8_t* image, std::size_t size)
{
    using camera_motion_cpp::Read32;
    if (motion == nullptr || image == nullptr || size < kCmtpHeaderBytes || std::memcmp(image, "CMTP", 4) != 0)
        return E_FAIL;
    const bool big = image[5] != 0;
    const std::uint32_t version = Read32(image + 8, big);
    const std::uint32_t count = Read32(image + 16, big);
    // Everything is checked before the first byte is swapped, so a refused image stays as it was.
    if (count > (size - kCmtpHeaderBytes) / kCmtpTrackEntryBytes)
        return E_FAIL;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint8_t* entry = image + kCmtpHeaderBytes + std::size_t{i} * kCmtpTrackEntryBytes;
        const std::uint32_t keys = Read32(entry + 4, big);
        const std::uint32_t offset = Read32(entry + 8, big);
        if (keys == 0 || offset % 16 != 0 || offset > size || keys > (size - offset) / kCmtpKeyBytes)
            return E_FAIL;
    }
    auto* tracks = new (std::nothrow) CameraMotionTrack[count == 0 ? 1 : count];
    if (tracks == nullptr)
        return E_FAIL;
    if (big)
    {
        camera_motion_cpp::Swap32s(image + 8, 6);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            std::uint8_t* entry = image + kCmtpHeaderBytes + std::size_t{i} * kCmtpTrackEntryBytes;
            camera_motion_cpp::Swap32s(entry, 4);
            std::uint32_t flags = 0;
            std::memcpy(&flags, entry + 12, 4);
            const bool packedOnly = version >= kCmtpVersion2 && (flags & kCmtpFormPacked) != 0 &&
                                    (flags & (kCmtpFormLookAt | kCmtpFormDistance)) == 0;
            std::uint32_t keys = 0;
            std::uint32_t offset = 0;
            std::memcpy(&keys, entry + 4, 4);
            std::memcpy(&offset, entry + 8, 4);
            for (std::uint32_t k = 0; k < keys; ++k)
            {
                std::uint8_t* key = image + offset + std::size_t{k} * kCmtpKeyBytes;
                if (packedOnly)
                {
                    camera_motion_cpp::Swap32s(key, 6);
                    camera_motion_cpp::Swap16s(key + 24, 4);
                }
                else
                    camera_motion_cpp::Swap32s(key, 8);
            }
            // A version-1 file knows only the rotation form.
            if (version < kCmtpVersion2)
                std::memset(entry + 12, 0, 4);
        }
        image[5] = 0;
    }
    motion->image = image;
    motion->tracks = tracks;
    motion->trackCount = count;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const auto* entry =
            reinterpret_cast<const CmtpTrackEntry*>(image + kCmtpHeaderBytes + std::size_t{i} * kCmtpTrackEntryBytes);
        tracks[i] = {entry, image + entry->keyOffset, 0};
    }
    return S_OK;
}

CameraMotion* Cmtp_Create(std::uint8_t* image, std::size_t size)
{
    auto* motion = new (std::nothrow) CameraMotion{};
    if (motion == nullptr)
        return nullptr;
    if (FAILED(Cmtp_Attach(motion, image, size)))
    {
        delete motion;
        return nullptr;
    }
    return motion;
}

void CameraMotion_FreeTracks(CameraMotion* motion)
{
    if (motion == nullptr)
        return;
    delete[] motion->tracks;
    motion->tracks = nullptr;
    motion->trackCount = 0;
}

void Cmtp_Destroy(CameraMotion* motion)
{
    CameraMotion_FreeTracks(motion);
    delete motion;
}

void Cmtp_SampleTrack(CameraPose* out, const CameraMotionTrack& track, float time)
{
    using camera_motion_cpp::Lerp;
    using camera_motion_cpp::Load;
    const std::uint32_t n = track.entry->keyCount;
    const float t = std::min(std::max(time, 0.0f), static_cast<float>(n - 1));
    const auto k = static_cast<std::uint32_t>(t);
    const std::uint32_t k1 = (k + 1) % n;
    const float f = t - static_cast<float>(k);
    const std::uint8_t* a = track.keys + std::size_t{k} * kCmtpKeyBytes;
    const std::uint8_t* b = track.keys + std::size_t{k1} * kCmtpKeyBytes;
    const std::uint32_t form = camera_motion_cpp::Form(track.entry->flags);
    if (form == kCmtpFormLookAt)
    {
        const Vec4 e = Lerp(Load(a), Load(b), f);
        const Vec4 g = Lerp(Load(a + 16), Load(b + 16), f);
        float dx = g.x - e.x, dy = g.y - e.y, dz = g.z - e.z;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (length > 0.0f)
        {
            dx /= length;
            dy /= length;
            dz /= length;
        }
        const float yaw = std::atan2(dx, dz);
        const float pitch = -std::atan2(dy, std::sqrt(dx * dx + dz * dz));
        const float ux = std::sin(pitch) * std::sin(yaw), uy = std::cos(pitch), uz = std::sin(pitch) * std::cos(yaw);
        // u0 turned about D by -roll (right-hand rule, Rodrigues).
        const float angle = -g.w;
        const float c = std::cos(angle), s = std::sin(angle);
        const float dot = dx * ux + dy * uy + dz * uz;
        const float cx = dy * uz - dz * uy, cy = dz * ux - dx * uz, cz = dx * uy - dy * ux;
        out->eye = {e.x, e.y, e.z, 0.0f};
        out->target = {g.x, g.y, g.z, 0.0f};
        out->up = {ux * c + cx * s + dx * dot * (1.0f - c), uy * c + cy * s + dy * dot * (1.0f - c),
                   uz * c + cz * s + dz * dot * (1.0f - c), 0.0f};
        out->fieldOfView = e.w;
        return;
    }
    const Vec4 p = Lerp(Load(a), Load(b), f);
    const Vec4 qa = camera_motion_cpp::Quaternion(a, form);
    Vec4 qb = camera_motion_cpp::Quaternion(b, form);
    if (qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w < 0.0f)
        qb = {-qb.x, -qb.y, -qb.z, -qb.w};
    Vec4 q = Lerp(qa, qb, f);
    const float norm = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (norm > 0.0f)
        q = {q.x / norm, q.y / norm, q.z / norm, q.w / norm};
    const float da = camera_motion_cpp::Float(a + 16);
    const float d = form == 0 ? 1.0f : da + (camera_motion_cpp::Float(b + 16) - da) * f;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const Vec4 row1{2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x), 0.0f};
    const Vec4 row2{2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y), 0.0f};
    out->eye = {p.x, p.y, p.z, 0.0f};
    out->target = {p.x + d * row2.x, p.y + d * row2.y, p.z + d * row2.z, 0.0f};
    out->up = row1;
    out->fieldOfView = p.w;
}
