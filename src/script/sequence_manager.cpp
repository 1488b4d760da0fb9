#include "script/sequence_manager.h"

SequenceManager::SequenceManager()
{
    retrySet.areaNumber = -1;
}

SequenceManager::~SequenceManager()
{
    SequenceManager_ReleaseRetrySet(&retrySet);
}
