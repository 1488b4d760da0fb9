// The load-time fix-up of one stored track: its big-endian fields become little-endian in place and
// the reader moves past it, to where the next track starts. The stored layout by type:
//
//   ' '                 s16 a, u16 b, s16 c; the float c / b + a / 32 is written over them at the
//                       track address + 4 rounded down to a multiple of 4 (a track at an
//                       address of 3 modulo 4, whose type byte that would overwrite, is refused)
//   '!' '"'             u16 n, two u16, n bytes / n u16
//   '#' '$' '(' ')'     u16 n, two u16, then key frames and values: bytes+bytes, u16+bytes,
//                       bytes+u16, u16+u16
//   '%' ''' '*' ','     u16 k, u16 n, two u16, u16 flags; three arrays of k (u16 by flag bits 0, 1,
//                       2, else bytes); n bytes ('%' ''') or n u16 ('*' ',')
//   '-'                 u16 n, n u32
//   'a' 'm'             u16 n, 3n u16 / 3n u32
//   'b'                 four u16
//   'c' 'd' 'e'         u16 n, eight u16, then n u32 after nothing / n bytes / n u16
//   'f' 'h'             u16 k, u16 n, nine u16 (the ninth the flags), three arrays of k, n u32
//   'i' 'j' 'k'         u16 n, five u16, then n u16 after nothing / n bytes / n u16
//   'l'                 u16 k, u16 n, six u16 (the sixth the flags), three arrays of k, n u16
//   any other           nothing after the 2-byte header
//
// Byte arrays are padded to an even length. A track that runs past its chunk is a fault of the
// reader (its `error`), and false comes back.
#pragma once

#include "animation/chunk_reader.h"

// A copy of image bytes that the fix-up carries forward between its steps: from source + `at` to
// target + `at`, up to `end`. The fix-up's walk waits on its chain of reads (each track's length is
// in its own header); the copy's loads and stores run in the cycles between.
struct MotionImageCopy
{
    const std::uint8_t* source;
    std::uint8_t* target;
    std::uint64_t at;
    std::uint64_t end;
};

bool MotionTrack_Fixup(ChunkReader* reader);
// `count` tracks back to back, each one's offset in the image stored in `offsets` (when given). With
// `copy`, each track's step also copies the next 32 bytes of it (while 32 are left); the copy must
// not reach the tracks.
bool MotionTrack_FixupTracks(ChunkReader* reader, std::uint32_t count, std::uint32_t* offsets,
                             MotionImageCopy* copy = nullptr);
