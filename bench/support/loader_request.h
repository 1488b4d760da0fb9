// Waiting for a request in a benchmark's set-up (an archive mount, most often) the way the program
// does: by updating the resource loader. Header-only.
//
//   mount = ParArchive_RequestMount("pack.par", kHeapGlobal, 0, nullptr);
//   ready = Bench_FinishRequest(loader, mount);
#pragma once

#include "resource/file_request.h"
#include "resource/resource_loader.h"

// Updates the loader until `request` is done, at most 10000 times so that a request that never
// finishes fails the set-up instead of hanging it. True when it was parsed.
inline bool Bench_FinishRequest(ResourceLoader* loader, FileRequest* request)
{
    for (int i = 0; i < 10000 && !request->IsDone(); ++i)
        ResourceLoader_Update(loader, 0);
    return request->Succeeded();
}
