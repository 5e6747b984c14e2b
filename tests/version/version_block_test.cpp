// Queries on version blocks made by our own reader, from resources built node by node.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support/pe_builder.hpp"
#include "version_test_support.hpp"

namespace qarv {
namespace {

using test::Encode;
using test::GroupNode;
using test::TextNode;
using test::VersionNode;

// Builds a version block from a resource and owns its bytes, so that the tests can query it by
// path or fill a whole TVersionInfo from it. The pointers a query hands out lead into this buffer.
class Block {
public:
    // The size has to be asked for first, since the builder writes into a buffer of that size. A
    // size of 0 means there is no block: nothing is built and Built() stays false.
    explicit Block(const std::vector<std::uint8_t>& resource) : FBytes(VersionBlockSize(resource)) {
        if (!FBytes.empty()) FBuilt = BuildVersionBlock(resource, FBytes);
    }
    explicit Block(const VersionNode& root) : Block(Encode(root)) {}

    [[nodiscard]] bool Built() const { return FBuilt; }
    std::vector<std::uint8_t>& Bytes() { return FBytes; }

    // The text found at `path`, as the string up to its zero byte; nothing when the query fails.
    std::optional<std::string> Text(const std::string& path) {
        const std::uint8_t* value = nullptr;
        std::uint32_t length = 0;
        if (!QueryVersionBlock(FBytes.data(), path, value, length)) return std::nullopt;
        // The answer must lie inside the block, its end included, even for the damaged resources
        // below. The text is then copied with strnlen, which stops at the length when no zero byte
        // comes first.
        EXPECT_GE(value, FBytes.data());
        EXPECT_LE(value + length, FBytes.data() + FBytes.size()) << path;
        return std::string(reinterpret_cast<const char*>(value), strnlen(reinterpret_cast<const char*>(value), length));
    }

    // This takes the reader's whole path through our own library instead of a single query. The
    // default language and character set lead to the table 040904E4, the name RootWithTable uses
    // unless told otherwise.
    TVersionInfo Fill(TLanguage language = TLanguage::lnUSEnglish,
                      TCharacterSet characterSet = TCharacterSet::csMultilingual) {
        TVersionInfo info;
        FillVersionInfo(OwnVersionLibrary(), FBytes, language, characterSet, info);
        return info;
    }

private:
    std::vector<std::uint8_t> FBytes;
    bool FBuilt = false;
};

VersionNode RootWithTable(std::vector<VersionNode> strings, std::u16string table = u"040904E4") {
    return test::VersionRoot(test::FixedFileInfo(0x00010002, 0x00030004, 0x00050006, 0x00070008, 0x4, 2, 0),
                             {GroupNode(u"StringFileInfo", {GroupNode(std::move(table), std::move(strings))})});
}

TEST(VersionBlock, PathsAndKeysMatchWithoutRegardToLetterCase) {
    // The table name and one key are stored in small letters here, so case is ignored for what the
    // resource holds as well as for what the path asks.
    Block block(RootWithTable({TextNode(u"CompanyName", u"Acme"), TextNode(u"originalfilename", u"a.exe")}, u"040904e4"));
    ASSERT_TRUE(block.Built());
    EXPECT_EQ(block.Text("\\StringFileInfo\\040904E4\\CompanyName"), "Acme");
    EXPECT_EQ(block.Text("\\stringfileinfo\\040904e4\\COMPANYNAME"), "Acme");
    EXPECT_EQ(block.Text("\\\\StringFileInfo\\\\040904E4\\CompanyName\\"), "Acme");  // empty components are skipped
    EXPECT_EQ(block.Text("\\StringFileInfo\\040904E4\\OriginalFileName"), "a.exe");
    EXPECT_EQ(block.Text("\\StringFileInfo\\040904E4\\Company"), std::nullopt);  // a prefix is not the key
    EXPECT_EQ(block.Text("\\StringFileInfo\\040904E4\\CompanyNameX"), std::nullopt);
    // A query looks for exactly the table it names; another language's table doesn't stand in for
    // it.
    EXPECT_EQ(block.Text("\\StringFileInfo\\040704E4\\CompanyName"), std::nullopt);
    EXPECT_EQ(block.Text("\\VarFileInfo\\Translation"), std::nullopt);

    const TVersionInfo info = block.Fill();
    EXPECT_EQ(info.CompanyName, "Acme");
    EXPECT_EQ(info.FileVersion, "1.2.3.4");
    EXPECT_EQ(info.ProductVersion, "5.6.7.8");
    EXPECT_EQ(info.FileType, "Dynamic-Link Library");
}

TEST(VersionBlock, TextsComeOutAsUtf8UpToTheirFirstZero) {
    // The cut text is given its length of 8, because a string made from the bare literal would
    // already end at the inner zero and the test would prove nothing.
    Block block(RootWithTable({
        TextNode(u"Comments", u"Gr\u00FC\u00DFe \u65E5\u672C \U0001F600"),
        TextNode(u"CompanyName", std::u16string(u"lone \xD800 surrogate")),
        TextNode(u"FileDescription", std::u16string(u"cut\0here", 8)),
        TextNode(u"ProductName", u""),
    }));
    EXPECT_EQ(block.Text("\\StringFileInfo\\040904E4\\Comments"), "Gr\u00FC\u00DFe \u65E5\u672C \U0001F600");
    // An unpaired surrogate becomes U+FFFD, which is EF BF BD in UTF-8, and the text after it is
    // kept.
    EXPECT_EQ(block.Text("\\StringFileInfo\\040904E4\\CompanyName"), "lone \xEF\xBF\xBD surrogate");
    EXPECT_EQ(block.Text("\\StringFileInfo\\040904E4\\FileDescription"), "cut");
    // An empty value is found and gives an empty text, unlike a missing key, which gives nothing.
    EXPECT_EQ(block.Text("\\StringFileInfo\\040904E4\\ProductName"), "");
    // Every text keeps its own copy, so earlier answers stay valid.
    const TVersionInfo info = block.Fill();
    EXPECT_EQ(info.Comment, "Gr\u00FC\u00DFe \u65E5\u672C \U0001F600");
    EXPECT_EQ(info.CompanyName, "lone \xEF\xBF\xBD surrogate");
    EXPECT_EQ(info.FileDescription, "cut");
}

TEST(VersionBlock, LengthFieldsThatLieAreCutToTheNode) {
    VersionNode tooLong = TextNode(u"CompanyName", u"Acme");
    tooLong.ValueLength = 0xFFFF;  // far beyond the node: the text ends with the node
    VersionNode binary = TextNode(u"ProductName", u"Wide");
    binary.Text = false;  // handed out as stored: UTF-16, which ends at its first zero byte
    Block block(RootWithTable({tooLong, binary}));
    EXPECT_EQ(block.Text("\\StringFileInfo\\040904E4\\CompanyName"), "Acme");
    const TVersionInfo info = block.Fill();
    // The W is stored as the bytes 57 00, so the second byte already ends the text.
    EXPECT_EQ(info.ProductName, "W");
}

// Each row spoils one length field of a sound resource. Nodes are found by stepping over the one
// before, so a broken CompanyName hides ProductName as well, although its own bytes are intact.
TEST(VersionBlock, BrokenNodesEndTheSearchInsideTheBlock) {
    const std::vector<VersionNode> strings = {TextNode(u"CompanyName", u"Acme"), TextNode(u"ProductName", u"Tool")};
    const std::vector<std::uint8_t> good = Encode(RootWithTable(strings));
    const std::string company = "\\StringFileInfo\\040904E4\\CompanyName";
    const std::string product = "\\StringFileInfo\\040904E4\\ProductName";
    // Offsets in the encoded resource: root header 6 + key 32 + pad 2 + fixed 52 = 92 for StringFileInfo;
    // its key (30) puts the table at 92 + 36 = 128, whose key (18) puts CompanyName at 128 + 24 = 152.
    const std::size_t stringFileInfo = 92, table = 128, companyName = 152;
    // A node's key starts after three 16-bit fields, 6 bytes in. These checks stop the test if the
    // offsets above no longer point at node headers, where the damage would land in the wrong
    // place.
    ASSERT_EQ(good[stringFileInfo + 6], 'S');
    ASSERT_EQ(good[table + 6], '0');
    ASSERT_EQ(good[companyName + 6], 'C');

    struct Case {
        const char* name;
        void (*breakIt)(std::vector<std::uint8_t>&, std::size_t);
        std::size_t at;
        bool companyFound, productFound;
    };
    // The lengths are chosen to the byte. CompanyName takes 6 + 24 + 2 + 10 = 42 bytes, so a table
    // of 24 + 42 + 2 = 68 ends just before ProductName. A node of 28 bytes holds its header and
    // the 11 letters of the key, but not the key's zero. The last row writes to the value length
    // at offset 2, and the oversized value leaves no room for the group's children.
    const Case cases[] = {
        {"node length 0 (would never move on)", [](auto& b, std::size_t at) { test::PutLe16(b, at, 0); }, companyName,
         false, false},
        {"node length 5", [](auto& b, std::size_t at) { test::PutLe16(b, at, 5); }, companyName, false, false},
        {"node longer than its parent", [](auto& b, std::size_t at) { test::PutLe16(b, at, 0x400); }, companyName,
         false, false},
        {"parent shorter than its children", [](auto& b, std::size_t at) { test::PutLe16(b, at, 68); }, table, true,
         false},
        {"key without its zero", [](auto& b, std::size_t at) { test::PutLe16(b, at, 28); }, companyName, false, false},
        {"value length beyond the group", [](auto& b, std::size_t at) { test::PutLe16(b, at + 2, 0xFFFF); },
         stringFileInfo, false, false},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> broken = good;
        c.breakIt(broken, c.at);
        Block block(broken);
        // Damage inside the tree doesn't stop the build; it shows only in the queries.
        ASSERT_TRUE(block.Built()) << c.name;
        EXPECT_EQ(block.Text(company).has_value(), c.companyFound) << c.name;
        EXPECT_EQ(block.Text(product).has_value(), c.productFound) << c.name;
        // The fixed information belongs to the root and lies before every damaged node, so it must
        // survive each row.
        EXPECT_EQ(block.Fill().FileVersion, "1.2.3.4") << c.name;
    }
}

TEST(VersionBlock, TheFixedInformationNeedsItsSignatureAndFullSize) {
    std::vector<std::uint8_t> fixed = test::FixedFileInfo(0x00010000, 0, 0x00010000, 0, 4, 1, 0);
    const std::vector<VersionNode> strings = {TextNode(u"CompanyName", u"Acme")};
    // The fixed information alone is enough for a file version, without any string table.
    EXPECT_EQ(Block(test::VersionRoot(fixed, {})).Fill().FileVersion, "1.0.0.0");

    std::vector<std::uint8_t> unsigned_ = fixed;
    // One flipped bit in the first byte spoils the signature, and 48 bytes are 4 short of the full
    // 52.
    unsigned_[0] ^= 1;
    std::vector<std::uint8_t> shortened(fixed.begin(), fixed.begin() + 48);
    for (const auto& value : {unsigned_, shortened, std::vector<std::uint8_t>{}}) {
        Block block(test::VersionRoot(value, {GroupNode(u"StringFileInfo", {GroupNode(u"040904E4", strings)})}));
        ASSERT_TRUE(block.Built());
        // CompanyName is present in the table each time, yet without valid fixed information the
        // reader fills in nothing at all.
        EXPECT_TRUE(test::AllEmpty(block.Fill())) << "fixed information of " << value.size() << " bytes";
    }
}

TEST(VersionBlock, TheRootIsCutToTheResourceAndTinyResourcesHoldNothing) {
    std::vector<std::uint8_t> resource = Encode(test::SimpleVersionRoot());
    // A root that claims more than the resource holds is read as far as the resource goes.
    std::vector<std::uint8_t> claimsMore = resource;
    test::PutLe16(claimsMore, 0, 0xFFF0);
    Block longer(claimsMore);
    ASSERT_TRUE(longer.Built());
    EXPECT_EQ(longer.Fill().CompanyName, "Acme");
    // Cut inside the string table: the fixed information is still there.
    std::vector<std::uint8_t> cut(resource.begin(), resource.begin() + 140);
    Block partial(cut);
    ASSERT_TRUE(partial.Built());
    EXPECT_EQ(partial.Fill().FileVersion, "1.2.3.4");
    EXPECT_EQ(partial.Fill().CompanyName, "");

    // None of these sizes holds the 6 bytes of a node's header.
    for (std::size_t size : {0, 1, 5}) {
        const std::vector<std::uint8_t> tiny(resource.begin(), resource.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_EQ(VersionBlockSize(tiny), 0u) << size;
    }
    std::vector<std::uint8_t> zeroRoot = resource;
    // Here all the bytes are present, but a root of length 0 can't hold even its own header, so
    // the answer is again 0.
    test::PutLe16(zeroRoot, 0, 0);
    EXPECT_EQ(VersionBlockSize(zeroRoot), 0u);

    // A buffer smaller than the size asked for is refused, not overrun.
    std::vector<std::uint8_t> small(VersionBlockSize(resource) - 1);
    EXPECT_FALSE(BuildVersionBlock(resource, small));
}

}  // namespace
}  // namespace qarv
