// The compact list of names the component extracts from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/name_list.hpp"

namespace qarv {
namespace {

TEST(NameList, HoldsWhatIsPutInOrderAndCopiesAreApart) {
    const std::string longName(70000, 'x');  // longer than any one name of a directory
    NameList list = {"a.txt", "", "dir\\b.bin;extra"};
    list.push_back(longName);
    list.push_back(std::string("with\0nul", 8));
    EXPECT_EQ(list, (std::vector<std::string>{"a.txt", "", "dir\\b.bin;extra", longName, std::string("with\0nul", 8)}));
    NameList copy = list;
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(copy.size(), 5u);
    EXPECT_EQ(copy[3], longName);
    list = std::vector<std::string>{"c"};
    EXPECT_EQ(list, std::vector<std::string>{"c"});
    EXPECT_FALSE(list == (std::vector<std::string>{"c", "d"}));
}

TEST(NameList, SharedNamesStayWhileTheListLives) {
    SharedText text = std::make_shared<std::vector<std::uint8_t>>();
    for (const char c : std::string("setup.exereadme.txt")) text->push_back(static_cast<std::uint8_t>(c));
    NameList list;
    list.PushShared(text, 0, 9);
    list.push_back("mine");
    SharedText other = std::make_shared<std::vector<std::uint8_t>>(text->begin() + 9, text->end());
    list.PushShared(text, 9, 10);
    list.PushShared(other, 0, 6);  // a second shared text is copied
    text.reset();
    other->clear();
    EXPECT_EQ(list, (std::vector<std::string>{"setup.exe", "mine", "readme.txt", "readme"}));
}

}  // namespace
}  // namespace qarv
