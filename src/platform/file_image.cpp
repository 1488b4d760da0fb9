#include "platform/file_image.h"

#include "core/heap.h"

#include <atomic>
#include <cstring>
#include <new>

namespace
{

std::atomic<int> g_live{0};

// Block layout: FileImage | name copy | padding | data (128-byte aligned) | extra bytes.
FileImage* Build(void* block, std::size_t dataSize, const char* name, std::size_t nameBytes, FileImageReleaseFn release)
{
    auto* image = static_cast<FileImage*>(block);
    auto* base = static_cast<std::uint8_t*>(block);
    char* nameCopy = nullptr;
    if (name != nullptr)
    {
        nameCopy = reinterpret_cast<char*>(base + sizeof(FileImage));
        std::memcpy(nameCopy, name, nameBytes - 1);
        nameCopy[nameBytes - 1] = '\0';
    }
    const std::uintptr_t dataStart = reinterpret_cast<std::uintptr_t>(base + sizeof(FileImage) + nameBytes);
    const std::uintptr_t aligned = (dataStart + kFileImageAlignment - 1) & ~(kFileImageAlignment - 1);
    image->dataSize = dataSize;
    image->refCount = 1;
    image->name = nameCopy;
    image->data = reinterpret_cast<std::uint8_t*>(aligned);
    image->release = release;
    g_live.fetch_add(1, std::memory_order_relaxed);
    return image;
}

bool BlockBytes(std::size_t dataSize, std::size_t extraBytes, std::size_t nameBytes, std::size_t* out)
{
    const std::size_t fixed = sizeof(FileImage) + nameBytes + kFileImageAlignment;
    if (dataSize > SIZE_MAX - fixed - extraBytes)
        return false;
    *out = fixed + dataSize + extraBytes;
    return true;
}

} // namespace

FileImage* FileImage_AllocNamed(std::size_t dataSize, std::size_t extraBytes, const char* name)
{
    const std::size_t nameBytes = name != nullptr ? strnlen(name, 259) + 1 : 0;
    std::size_t bytes = 0;
    if (!BlockBytes(dataSize, extraBytes, nameBytes, &bytes))
        return nullptr;
    void* block = Mem_AllocAligned(bytes, kFileImageAlignment);
    if (block == nullptr)
        return nullptr;
    return Build(block, dataSize, name, nameBytes, nullptr);
}

FileImage* FileImage_Alloc(std::size_t dataSize)
{
    return FileImage_AllocNamed(dataSize, 0, nullptr);
}

FileImage* FileImage_AllocWith(std::size_t dataSize, FileImageAllocFn allocate, FileImageReleaseFn release)
{
    if (allocate == nullptr)
        return FileImage_Alloc(dataSize);
    std::size_t bytes = 0;
    if (!BlockBytes(dataSize, 0, 0, &bytes))
        return nullptr;
    void* block = allocate(bytes);
    if (block == nullptr)
        return nullptr;
    return Build(block, dataSize, nullptr, 0, release);
}

void FileImage_AddRef(FileImage* image)
{
    if (image != nullptr)
        std::atomic_ref<std::int32_t>(image->refCount).fetch_add(1, std::memory_order_relaxed);
}

void FileImage_Release(FileImage* image)
{
    if (image == nullptr)
        return;
    if (std::atomic_ref<std::int32_t>(image->refCount).fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    g_live.fetch_sub(1, std::memory_order_relaxed);
    if (image->release != nullptr)
        image->release(image);
    else
        Mem_Free(image);
}

void FileImage_ReleaseHeld(FileImage** holder)
{
    FileImage* image = *holder;
    *holder = nullptr;
    FileImage_Release(image);
}

int FileImage_LiveCount()
{
    return g_live.load(std::memory_order_relaxed);
}
