// Any message text must lay out into at most 8 pages inside the 512-byte page text, never reading
// past the text; page lookups at any time answer a page or -1.
#include "core/heap.h"
#include "script/sequence_manager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static SequenceManager* manager = []
    {
        if (!Mem_HeapsReady())
            Mem_InitHeaps();
        return new SequenceManager;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    Sequence_ShowMessageAt(manager, text.c_str(), 0, 0xFFFFFFFF, size % 7, 3.0f, 0);
    const SequenceMessage& message = manager->message;
    if (message.pageCount < 0 || message.pageCount > kSequenceMessagePages ||
        message.text[kSequenceMessageTextBytes - 1] != '\0')
        std::abort();
    for (int i = 0; i < message.pageCount; ++i)
        if (message.pages[i].textOffset < 0 || message.pages[i].textOffset >= kSequenceMessageTextBytes)
            std::abort();
    for (std::uint32_t t = 0; t < 20000; t += 997)
    {
        std::int32_t alpha = -1;
        const std::int32_t page = Sequence_MessagePageAt(manager, t, &alpha);
        if (page < -1 || page >= message.pageCount || alpha < 0 || alpha > 255)
            std::abort();
    }
    return 0;
}
