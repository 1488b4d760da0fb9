// Method functors from the shared pool: binding fills only empty slots, calls reach the object,
// release returns the functor, and a functor may rebind its own slot while it runs.
#include "platform/input/method_functor.h"

#include <gtest/gtest.h>
#include <vector>

namespace method_functor_test_cpp
{

struct Counter
{
    int calls = 0;
    Functor* slot = nullptr;
};

void Count(void* object)
{
    ++static_cast<Counter*>(object)->calls;
}

void Rebind(void* object)
{
    auto* counter = static_cast<Counter*>(object);
    ++counter->calls;
    Functor_Clear(&counter->slot);
    Functor_FromMethod(&counter->slot, {counter, &Count});
}

TEST(MethodFunctor, BindsOnlyEmptySlotsAndReturnsToThePool)
{
    int before = Functor_PoolFreeCount();
    Counter counter;
    Functor* slot = nullptr;
    EXPECT_EQ(Functor_FromMethod(&slot, {&counter, &Count}), 1);
    EXPECT_EQ(Functor_FromMethod(&slot, {&counter, &Rebind}), 0) << "a filled slot is left as it is";
    EXPECT_EQ(Functor_FromMethod(nullptr, {&counter, &Count}), 0);
    Functor* empty = nullptr;
    EXPECT_EQ(Functor_FromMethod(&empty, {&counter, nullptr}), 0);
    Functor_Call(slot);
    Functor_Call(slot);
    Functor_Call(nullptr);
    EXPECT_EQ(counter.calls, 2);
    EXPECT_EQ(Functor_PoolFreeCount(), before - 1);
    Functor_Clear(&slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(Functor_PoolFreeCount(), before);
}

TEST(MethodFunctor, FunctorMayReplaceItselfWhileRunning)
{
    Counter counter;
    ASSERT_EQ(Functor_FromMethod(&counter.slot, {&counter, &Rebind}), 1);
    Functor_Call(counter.slot);
    Functor_Call(counter.slot); // now the plain counter
    EXPECT_EQ(counter.calls, 2);
    Functor_Clear(&counter.slot);
}

TEST(MethodFunctor, ExhaustedPoolRefusesAndRecovers)
{
    Counter counter;
    std::vector<Functor*> slots(kFunctorPoolSize + 1, nullptr);
    int bound = 0;
    for (auto& slot : slots)
        bound += Functor_FromMethod(&slot, {&counter, &Count});
    EXPECT_EQ(bound, Functor_PoolFreeCount() + bound);
    EXPECT_EQ(Functor_PoolFreeCount(), 0);
    EXPECT_EQ(slots.back(), nullptr);
    for (auto& slot : slots)
        Functor_Clear(&slot);
    EXPECT_EQ(Functor_PoolFreeCount(), kFunctorPoolSize);
}

} // namespace method_functor_test_cpp
