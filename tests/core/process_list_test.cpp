#include "core/process_list.h"
#include "runtime_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

std::string g_log;

class Named : public Process
{
public:
    explicit Named(char name, std::function<void(Named*)> action = nullptr) : name_(name), action_(std::move(action)) {}
    ~Named() override { g_log += std::string("~") + name_; }
    void Update(std::uintptr_t) override
    {
        g_log += name_;
        if (action_)
        {
            action_(this);
        }
    }

private:
    char name_;
    std::function<void(Named*)> action_;
};

class ProcessListTest : public HeapsTest
{
protected:
    void SetUp() override
    {
        HeapsTest::SetUp();
        g_log.clear();
        list_ = new ProcessList;
    }
    void TearDown() override
    {
        delete list_;
        HeapsTest::TearDown();
    }
    ProcessList* list_ = nullptr;
};

TEST_F(ProcessListTest, MembersRunInTheOrderAdded)
{
    const std::uint32_t a = ProcessList_Add(list_, new Named('a'));
    ProcessList_Add(list_, new Named('b'));
    ProcessList_Add(list_, new Named('c'));
    EXPECT_EQ(a, 0x40000001u);
    ProcessList_Update(list_, 0);
    EXPECT_EQ(g_log, "abc");
    EXPECT_EQ(ProcessList_Add(list_, nullptr), 0u);
}

TEST_F(ProcessListTest, ProcessAddedDuringAWalkRunsInThatWalk)
{
    Named* b = nullptr;
    ProcessList_Add(list_, new Named('a', [this](Named*) { ProcessList_Add(list_, new Named('x')); }));
    b = new Named('b');
    ProcessList_Add(list_, b);
    ProcessList_Update(list_, 0);
    // x follows b, the member added before it.
    EXPECT_EQ(g_log, "abx");
    EXPECT_EQ(b->next->owner, list_);
}

TEST_F(ProcessListTest, ProcessAddedAfterTheVisitedMemberRunsNext)
{
    ProcessList_Add(list_, new Named('a'));
    ProcessList_Add(list_, new Named('b', [this](Named*) { ProcessList_Add(list_, new Named('y')); }));
    ProcessList_Update(list_, 0);
    EXPECT_EQ(g_log, "aby");
}

TEST_F(ProcessListTest, RemovingOrDeletingTheNextMemberKeepsTheWalk)
{
    Named* b = new Named('b');
    Named* d = new Named('d');
    ProcessList_Add(list_, new Named('a', [b](Named*) { delete b; }));
    ProcessList_Add(list_, b);
    ProcessList_Add(list_, new Named('c', [this, d](Named*) { ProcessList_Remove(list_, d); }));
    ProcessList_Add(list_, d);
    ProcessList_Add(list_, new Named('e'));
    ProcessList_Update(list_, 0);
    EXPECT_EQ(g_log, "a~bce");
    EXPECT_EQ(d->owner, nullptr);
    EXPECT_EQ(d->id, 0u);
    delete d;
}

TEST_F(ProcessListTest, RemovingTheLastAddedMovesTheInsertionPointBack)
{
    Named* a = new Named('a');
    Named* b = new Named('b');
    ProcessList_Add(list_, a);
    ProcessList_Add(list_, b);
    ProcessList_Remove(list_, b);
    EXPECT_EQ(list_->insertionPoint, a);
    ProcessList_Add(list_, new Named('c'));
    EXPECT_EQ(a->next->owner, list_);
    ProcessList_Update(list_, 0);
    EXPECT_EQ(g_log, "ac");
    delete b;
}

TEST_F(ProcessListTest, KilledMembersAreDeletedAtTheNextUpdate)
{
    Named* b = new Named('b');
    ProcessList_Add(list_, new Named('a'));
    ProcessList_Add(list_, b);
    ProcessList_Add(list_, new Named('c'));
    b->flags |= kProcessKill;
    ProcessList_Update(list_, 0);
    EXPECT_EQ(g_log, "a~bc");
}

TEST_F(ProcessListTest, ForeignMembersAreLeftAlone)
{
    ProcessList* other = new ProcessList;
    EXPECT_EQ(other->serial, list_->serial + 1);
    Named* a = new Named('a');
    ProcessList_Add(other, a);
    ProcessList_Remove(list_, a);
    EXPECT_EQ(a->owner, other);
    EXPECT_EQ(other->first, a);
    DiagCapture capture;
    EXPECT_EQ(ProcessList_Add(list_, a), 0u); // already in a list
    EXPECT_EQ(list_->first, nullptr);
    EXPECT_EQ(a->ownerSerial, other->serial);
    delete other;
    EXPECT_EQ(g_log, "~a");
}

TEST_F(ProcessListTest, IdsWrapWithinThirtyBits)
{
    list_->idCounter = 0x3FFFFFFE;
    Named* a = new Named('a');
    Named* b = new Named('b');
    ProcessList_Add(list_, a);
    ProcessList_Add(list_, b);
    EXPECT_EQ(a->id, 0x7FFFFFFFu);
    EXPECT_EQ(b->id, 0x40000000u);
    EXPECT_EQ(a->flags & kProcessInList, kProcessInList);
}

TEST_F(ProcessListTest, KilledListIsDeletedWithItsMembersWithoutAnUpdate)
{
    ProcessList* scene = new ProcessList;
    ProcessList_Add(scene, new Named('a'));
    ProcessList_Add(scene, new Named('b'));
    EXPECT_FALSE(ProcessList_RunAsProcess(scene));
    EXPECT_EQ(g_log, "ab");
    scene->flags |= kProcessKill;
    EXPECT_TRUE(ProcessList_RunAsProcess(scene));
    EXPECT_EQ(g_log, "ab~a~b");
}

} // namespace
