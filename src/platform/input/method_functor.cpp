#include "platform/input/method_functor.h"

#include "core/diagnostics.h"
#include "core/lock.h"

#include <cstddef>
#include <new>

namespace
{

class MethodFunctor final : public Functor
{
public:
    explicit MethodFunctor(MethodBinding binding) : binding_(binding) {}
    void Release(std::uint32_t flags) override;
    void Invoke() override
    {
        // Copied first: the function may release this functor and bind another in its place.
        MethodBinding binding = binding_;
        binding.function(binding.object);
    }

private:
    MethodBinding binding_;
};

// A pool block: the functor while in use, the free-list link while free.
union FunctorBlock
{
    FunctorBlock* next;
    alignas(std::max_align_t) unsigned char storage[32];
};
static_assert(sizeof(MethodFunctor) <= sizeof(FunctorBlock::storage));

struct FunctorPool
{
    SpinLock lock = 0;
    FunctorBlock* free = nullptr;
    int freeCount = 0;
    FunctorBlock blocks[kFunctorPoolSize];

    FunctorPool()
    {
        for (int i = kFunctorPoolSize - 1; i >= 0; --i)
        {
            blocks[i].next = free;
            free = &blocks[i];
        }
        freeCount = kFunctorPoolSize;
    }
};

FunctorPool& Pool()
{
    static FunctorPool pool;
    return pool;
}

void* TakeBlock()
{
    FunctorPool& pool = Pool();
    SpinLockGuard guard(&pool.lock);
    FunctorBlock* block = pool.free;
    if (block != nullptr)
    {
        pool.free = block->next;
        --pool.freeCount;
    }
    return block;
}

void GiveBlock(void* memory)
{
    FunctorPool& pool = Pool();
    SpinLockGuard guard(&pool.lock);
    auto* block = static_cast<FunctorBlock*>(memory);
    block->next = pool.free;
    pool.free = block;
    ++pool.freeCount;
}

void MethodFunctor::Release(std::uint32_t flags)
{
    this->~MethodFunctor();
    if (flags & 1u)
        GiveBlock(this);
}

} // namespace

int Functor_FromMethod(Functor** slot, MethodBinding binding)
{
    if (slot == nullptr || *slot != nullptr || binding.function == nullptr)
        return 0;
    void* memory = TakeBlock();
    if (memory == nullptr)
    {
        Diag_Print("functor pool exhausted (%d functors)\n", kFunctorPoolSize);
        return 0;
    }
    *slot = new (memory) MethodFunctor(binding);
    return 1;
}

void Functor_Call(Functor* functor)
{
    if (functor != nullptr)
        functor->Invoke();
}

void Functor_Clear(Functor** slot)
{
    if (slot == nullptr || *slot == nullptr)
        return;
    Functor* functor = *slot;
    *slot = nullptr;
    functor->Release(1);
}

int Functor_PoolFreeCount()
{
    FunctorPool& pool = Pool();
    SpinLockGuard guard(&pool.lock);
    return pool.freeCount;
}
