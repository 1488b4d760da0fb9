// The frame's packet storage for tests that record command lists and post them into the draw
// buckets. Header-only.
//
//   ASSERT_NO_FATAL_FAILURE(StartPacketFrame());   // in SetUp, before the lists are made
#pragma once

#include "platform/draw/draw_buckets.h"
#include "platform/draw/frame_packets.h"
#include "platform/draw/view_records.h"

#include <gtest/gtest.h>

namespace rendertest
{

// Packet storage, bucket storage and view records as at start-up, then the sorts queued as at a
// frame's start: packets rewound, every bucket empty.
inline void StartPacketFrame()
{
    ASSERT_EQ(FramePackets_Init(), S_OK);
    ASSERT_EQ(DrawBuckets_InitStorage(), S_OK);
    ViewRecords_Init();
    DrawBuckets_QueueSorts();
}

} // namespace rendertest
