#include "script/flow_step.h"

#include "platform/log_window.h"
#include "script/script_value.h"
#include "script/sequence_manager.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

class FlowStep
{
public:
    SequenceManager* manager = nullptr;
    std::int32_t code = 0;
    std::int32_t state = 2;
    FlowSeqStart start;
};

namespace flow_step_cpp
{

// Copies at most capacity - 1 bytes and always terminates.
void CopyBounded(char* out, std::size_t capacity, const char* text)
{
    std::size_t n = 0;
    for (; n + 1 < capacity && text[n] != '\0'; ++n)
        out[n] = text[n];
    out[n] = '\0';
}

// Next word of the command: quoted words keep their blanks; "|" ends an option list. Returns the
// position after it, or null at the end.
const char* NextWord(const char* at, char* out, std::size_t capacity)
{
    while (*at == ' ' || *at == '\t')
        ++at;
    if (*at == '\0')
        return nullptr;
    std::size_t n = 0;
    if (*at == '"')
    {
        ++at;
        while (*at != '\0' && *at != '"')
        {
            if (n + 1 < capacity)
                out[n++] = *at;
            ++at;
        }
        if (*at == '"')
            ++at;
    }
    else
        while (*at != '\0' && *at != ' ' && *at != '\t')
        {
            if (n + 1 < capacity)
                out[n++] = *at;
            ++at;
        }
    out[n] = '\0';
    return at;
}

bool IsWholeNumber(const char* text)
{
    if (*text == '-' || *text == '+')
        ++text;
    if (*text == '\0')
        return false;
    for (; *text != '\0'; ++text)
        if (!std::isdigit(static_cast<unsigned char>(*text)))
            return false;
    return true;
}

} // namespace flow_step_cpp

FlowSeqStart FlowCommand_ParseSeqStart(const char* command)
{
    FlowSeqStart result;
    if (command == nullptr)
        return result;
    char word[kSequenceCommandBytes];
    const char* at = command;
    while ((at = flow_step_cpp::NextWord(at, word, sizeof word)) != nullptr)
    {
        if (std::strcmp(word, "-seq_start") != 0)
            continue;
        at = flow_step_cpp::NextWord(at, word, sizeof word);
        if (at == nullptr || word[0] == '-' || word[0] == '|')
            return result;
        result.present = true;
        flow_step_cpp::CopyBounded(result.name, sizeof result.name, word);
        const char* next = flow_step_cpp::NextWord(at, word, sizeof word);
        if (next == nullptr || word[0] == '|' || (word[0] == '-' && !flow_step_cpp::IsWholeNumber(word)))
            return result;
        if (flow_step_cpp::IsWholeNumber(word))
        {
            result.number = static_cast<std::int32_t>(std::strtol(word, nullptr, 10));
            at = next;
        }
        while ((next = flow_step_cpp::NextWord(at, word, sizeof word)) != nullptr)
        {
            if (word[0] == '|' || word[0] == '-' || result.wordCount >= kFlowStepMaxWords)
                break;
            flow_step_cpp::CopyBounded(result.words[result.wordCount++], sizeof result.words[0], word);
            at = next;
        }
        return result;
    }
    return result;
}

FlowStep* FlowStep_Create(SequenceManager* manager, std::int32_t code, const char* command)
{
    auto* step = new FlowStep;
    if (step == nullptr)
        return nullptr;
    step->manager = manager;
    step->code = code;
    step->start = FlowCommand_ParseSeqStart(command);
    step->state = step->start.present ? 0 : 2;
    LogWindow_Printf("sequence: flow step %d \"%s\"\n", code, command != nullptr ? command : "");
    return step;
}

void FlowStep_Update(FlowStep* step)
{
    SequenceManager* manager = step->manager;
    if (step->state == 0)
    {
        if (!Sequence_SequenceChunksReady(manager))
            return; // the sequence chunks are still loading
        Sequence_RestartScripts(manager, 0);
        Sequence_ActLoad(manager, step->start.name);
        step->state = 1;
    }
    if (step->state == 1)
    {
        if (!Sequence_ActionChunksReady(manager))
            return;
        ScriptValueList extra;
        for (int i = 0; i < step->start.wordCount; ++i)
            ScriptValueList_AddText(&extra, step->start.words[i]);
        const HRESULT started = Sequence_Start(manager, step->start.name, step->start.number, &extra);
        LogWindow_Printf("sequence: \"%s\" %d %s\n", step->start.name, step->start.number,
                         started == S_OK ? "started" : "did not start");
        step->state = 2;
    }
}

std::int32_t FlowStep_State(const FlowStep* step)
{
    return step != nullptr ? step->state : -1;
}

void FlowStep_Delete(FlowStep* step)
{
    delete step;
}
