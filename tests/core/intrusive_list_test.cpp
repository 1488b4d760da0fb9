#include "core/intrusive_list.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

std::vector<ListNode*> Forward(const IntrusiveList& list)
{
    std::vector<ListNode*> nodes;
    for (ListNode* n = list.head; n != nullptr; n = n->next)
        nodes.push_back(n);
    return nodes;
}

std::vector<ListNode*> Backward(const IntrusiveList& list)
{
    std::vector<ListNode*> nodes;
    for (ListNode* n = list.tail; n != nullptr; n = n->prev)
        nodes.insert(nodes.begin(), n);
    return nodes;
}

TEST(IntrusiveList, UnlinkFromEveryPosition)
{
    for (int victim = 0; victim < 3; ++victim)
    {
        ListNode nodes[3];
        IntrusiveList list{};
        List_Append(&list, &nodes[1]);
        List_Append(&list, &nodes[2]);
        List_PushFront(&list, &nodes[0]);
        ASSERT_EQ(list.count, 3);
        List_Unlink(&nodes[victim], &list);
        EXPECT_EQ(list.count, 2);
        EXPECT_EQ(nodes[victim].next, nullptr);
        EXPECT_EQ(nodes[victim].prev, nullptr);
        std::vector<ListNode*> rest;
        for (int i = 0; i < 3; ++i)
            if (i != victim)
                rest.push_back(&nodes[i]);
        EXPECT_EQ(Forward(list), rest);
        EXPECT_EQ(Backward(list), rest);
    }

    ListNode only;
    IntrusiveList list{};
    List_Append(&list, &only);
    List_Unlink(&only, &list);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.count, 0);
}

} // namespace
