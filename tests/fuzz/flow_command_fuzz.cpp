// Any command text must parse its "-seq_start" option inside the result's fixed buffers.
#include "script/flow_step.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const FlowSeqStart parsed = FlowCommand_ParseSeqStart(text.c_str());
    if (std::strlen(parsed.name) >= sizeof parsed.name || parsed.wordCount < 0 || parsed.wordCount > kFlowStepMaxWords)
        std::abort();
    for (int i = 0; i < parsed.wordCount; ++i)
        if (std::strlen(parsed.words[i]) >= sizeof parsed.words[i])
            std::abort();
    return 0;
}
