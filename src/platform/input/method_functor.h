// Method functors from the shared functor pool: a callable {object, function} taken from one
// process-wide free list of fixed-size objects, kept in a functor slot (a single pointer, null when
// empty) and given back to the list when released.
//
//   Functor* source = nullptr;
//   Functor_FromMethod(&source, {user, &LiveCopy});   // 1: bound; 0: the slot was already filled
//   Functor_Call(source);                             // LiveCopy(user)
//   Functor_Clear(&source);                           // Release(1): back to the pool, slot null
//
// The binder fills an empty slot only; whoever replaces a bound functor clears the slot first. The
// called function may clear and refill the very slot it was called through: Invoke reads its fields
// before calling.
// Thread contract: any thread; the free list is guarded by a spin lock. A slot belongs to its owner.
#pragma once

#include <cstdint>

class Functor
{
public:
    // Resets the object; with bit 0 of `flags` it goes back on the free list.
    virtual void Release(std::uint32_t flags) = 0;
    virtual void Invoke() = 0;

protected:
    Functor() = default;
    ~Functor() = default;
};

struct MethodBinding
{
    void* object;
    void (*function)(void* object);
};

inline constexpr int kFunctorPoolSize = 256;

// 1 when a functor was taken from the pool and stored; 0 when the slot already held one, the
// binding has no function, or the pool is exhausted (reported).
int Functor_FromMethod(Functor** slot, MethodBinding binding);
// Invokes the functor; nothing for null.
void Functor_Call(Functor* functor);
// Releases the slot's functor to the pool and empties the slot.
void Functor_Clear(Functor** slot);
// Functors left on the free list.
int Functor_PoolFreeCount();
