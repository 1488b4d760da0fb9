// A whole file loaded into memory: one reference-counted block holding the header, a copy of the
// path and the data (aligned to 128 bytes).
//
//   FileImage* image = File_Load("data/table.bin", kFileLoadTwoZeros);   // file_api.h
//   if (image != nullptr) { Parse(image->data, image->dataSize); FileImage_Release(image); }
//
// Releasing the last reference calls the image's release function when one is set, otherwise frees
// the block. Thread contract: reference counts are atomic; an image may be released from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct FileImage;

using FileImageAllocFn = void* (*)(std::size_t bytes);
using FileImageReleaseFn = void (*)(FileImage* image);

struct FileImage
{
    std::size_t dataSize;
    std::int32_t refCount;
    char* name; // copy of the path, or null
    std::uint8_t* data;
    FileImageReleaseFn release;
};

inline constexpr std::size_t kFileImageAlignment = 128;

// A new image of `dataSize` bytes with one reference and no name, from the current heap.
FileImage* FileImage_Alloc(std::size_t dataSize);
// The same with the block taken from `allocate` (the data is aligned inside it) and handed to
// `release` (which must free the block) when the last reference goes.
FileImage* FileImage_AllocWith(std::size_t dataSize, FileImageAllocFn allocate, FileImageReleaseFn release);
// An image with a copy of `name` kept in the same block and `extraBytes` of room after the data.
FileImage* FileImage_AllocNamed(std::size_t dataSize, std::size_t extraBytes, const char* name);

void FileImage_AddRef(FileImage* image);
// Drops one reference; frees the image at zero. Null is ignored.
void FileImage_Release(FileImage* image);
// The holder's release: drops the held image's reference (as above) and always leaves the holder
// empty, so a holder never points at an image it gave up. An empty holder is left alone.
void FileImage_ReleaseHeld(FileImage** holder);
// Images alive now.
int FileImage_LiveCount();
