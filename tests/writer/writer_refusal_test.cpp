// What the format cannot hold is refused with a clear message, and a failed
// write leaves the folder exactly as it found it.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>

#include "archive/writer/QarvArchiveWriter.hpp"
#include "writer_test_support.hpp"

namespace qarv {
namespace {

using test::Bytes;

struct RefusalCase {
    const char* What;
    std::function<void(QarvArchiveWriter&)> Setup;  // the refusal may come here or from Write
    const char* MessagePart;
    ArchiveLimits Limits{};
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.What; }

// A member whose L zero bytes encode to exactly ceil(L / 8) bytes.
Bytes CompressingTo(std::size_t compressedBytes) { return Bytes(8 * compressedBytes, 0); }

const RefusalCase kRefusals[] = {
    {"empty name", [](auto& w) { w.AddMemory("", {}, 0); }, "cannot be blank"},
    {"blank name", [](auto& w) { w.AddMemory(" \t\x01", {}, 0); }, "cannot be blank"},
    {"semicolon in name", [](auto& w) { w.AddMemory("a;1.txt", {}, 0); }, "contains a ';'"},
    {"name over 103 bytes", [](auto& w) { w.AddMemory(std::string(104, 'n'), {}, 0); }, "104 bytes long; at most 103 fit"},
    {"version over 22 bytes", [](auto& w) { w.AddMemory("v", {}, 0, std::string(23, '1')); }, "23 bytes long; at most 22 fit"},
    {"volume of 2 GiB", [](auto& w) { w.SetVolumeSize(std::int64_t{1} << 31); }, "is too large: a volume holds at most 2147483647 bytes"},
    {"negative volume size", [](auto& w) { w.SetVolumeSize(-1); }, "cannot be negative"},
    {"directory larger than volume 1",
     [](auto& w) {
         w.SetVolumeSize(332);
         w.AddMemory("a", {}, 0);
         w.AddMemory("b", {}, 0);
     },
     "The directory of 2 members needs 333 bytes, more than the volume size of 332 bytes"},
    // 169 directory bytes leave 31 in volume 1; 254 more volumes of 200 end the format's room.
    {"256 volumes",
     [](auto& w) {
         w.SetVolumeSize(200);
         w.AddMemory("big", CompressingTo(31 + 254 * 200 + 1), 0);
     },
     "more than 255 volumes"},
    {"member over the size bound", [](auto& w) { w.AddMemory("m", Bytes(1001, 0), 0); }, "The size of m exceeds 1000 bytes",
     {.MaxMemberSize = 1000}},
    {"file over the size bound",
     [](auto& w) {
         test::WriteAll("over.bin", Bytes(1001, 0));
         w.AddFile("over.bin", "f");
     },
     "The size of f exceeds 1000 bytes", {.MaxMemberSize = 1000}},
    // 1000 random bytes take 1000 literals and 125 flag bytes.
    {"compressed size over the bound", [](auto& w) { w.AddMemory("r", test::RandomBytes(1000, 1), 0); },
     "The compressed size of r exceeds 1000 bytes", {.MaxMemberSize = 1000}},
    {"missing source file", [](auto& w) { w.AddFile("no-such-file", "x"); }, "Cannot open no-such-file"},
};

class WriterRefusal : public test::ScratchTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(WriterRefusal, RefusesWithAClearMessageAndLeavesNothing) {
    const RefusalCase& c = GetParam();
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(Dir);
    std::string message;
    try {
        QarvArchiveWriter writer(c.Limits);
        c.Setup(writer);
        writer.Write("out.1");
    } catch (const EArchiveWriter& e) {
        message = e.Message;
    }
    std::filesystem::current_path(cwd);
    EXPECT_NE(message.find(c.MessagePart), std::string::npos) << "message: " << message;
    for (const auto& name : Listing()) EXPECT_EQ(name.rfind("out.", 0), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(Cases, WriterRefusal, ::testing::ValuesIn(kRefusals), [](const auto& testParam) {
    std::string name = testParam.param.What;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

class WriterBounds : public test::ScratchTest {};

// One step short of each refusal is accepted, so the bounds are not off by one.
TEST_F(WriterBounds, LargestOfEachIsAccepted) {
    QarvArchiveWriter writer;
    EXPECT_NO_THROW(writer.SetVolumeSize(kMaxArchiveVolumeSize));
    writer.SetVolumeSize(400);
    // Directory 333 bytes. The first member's 125 bytes end at 57 in volume 2;
    // the second fills the 342 bytes left there and volumes 3 to 255.
    writer.AddMemory(std::string(103, 'n'), CompressingTo(125), 0, std::string(22, '9'));
    writer.AddMemory("big", CompressingTo(342 + 253 * 400), 0);
    const auto result = writer.Write(PathOf("max.1"));
    ASSERT_EQ(result.VolumePaths.size(), 255u);
    EXPECT_EQ(result.Records[0].FileName(), std::string(103, 'n'));
    EXPECT_EQ(result.Records[0].FileVersion(), std::string(22, '9'));
    EXPECT_EQ(result.Records[1].FirstVolume(), 2);
    EXPECT_EQ(result.Records[1].DataOffset(), 58);
    EXPECT_EQ(result.Records[1].LastVolume(), 255);
    EXPECT_EQ(result.Records[1].LastOffset(), 399);

    QarvArchiveWriter bounded(ArchiveLimits{.MaxMemberSize = 1000});
    bounded.AddMemory("m", Bytes(1000, 0), 0);
    EXPECT_EQ(bounded.Write(PathOf("bounded.1")).Records[0].OriginalSize(), 1000);
}

class WriterCleanup : public test::ScratchTest {
protected:
    // An earlier archive and a file of the user's beside it, named as work
    // files once were: a failed write leaves both alone.
    void SetUp() override {
        ScratchTest::SetUp();
        test::WriteAll(PathOf("out.1"), test::Text("old volume 1"));
        test::WriteAll(PathOf("out.2"), test::Text("old volume 2"));
        test::WriteAll(PathOf("out.1.part"), test::Text("not ours"));
        test::WriteAll(PathOf("a.bin"), test::RandomBytes(5000, 3));
    }
    void ExpectUntouched() {
        EXPECT_EQ(Listing(), (std::vector<std::string>{"a.bin", "out.1", "out.1.part", "out.2"}));
        EXPECT_EQ(test::ReadAll(PathOf("out.1")), test::Text("old volume 1"));
        EXPECT_EQ(test::ReadAll(PathOf("out.2")), test::Text("old volume 2"));
        EXPECT_EQ(test::ReadAll(PathOf("out.1.part")), test::Text("not ours"));
    }
};

TEST_F(WriterCleanup, FailurePartWayRemovesOnlyWhatItCreated) {
    QarvArchiveWriter writer;
    writer.SetVolumeSize(1000);
    writer.AddFile(PathOf("a.bin"), "a.bin");  // several volumes of data first
    writer.AddFile(PathOf("vanished.bin"), "vanished.bin");
    EXPECT_THROW(writer.Write(PathOf("out.1")), EArchiveWriter);
    ExpectUntouched();
}

TEST_F(WriterCleanup, RefusalInTheMiddleOfTheDataRemovesEveryVolume) {
    QarvArchiveWriter writer;
    writer.SetVolumeSize(1000);
    writer.AddFile(PathOf("a.bin"), "a.bin");
    writer.AddMemory("huge", CompressingTo(255 * 1000), 0);
    EXPECT_THROW(writer.Write(PathOf("out.1")), EArchiveWriter);
    ExpectUntouched();
}

TEST_F(WriterCleanup, SuccessReplacesTheArchiveAndKeepsForeignFiles) {
    QarvArchiveWriter writer;
    writer.AddFile(PathOf("a.bin"), "a.bin");
    const auto result = writer.Write(PathOf("out.1"));
    EXPECT_EQ(result.VolumePaths, std::vector<std::string>{PathOf("out.1")});
    EXPECT_EQ(test::ReadAll(PathOf("out.1.part")), test::Text("not ours"));
    EXPECT_EQ(test::ReadAll(PathOf("out.1")).size(), 169u + 0u + result.Records[0].CompressedSize());
    // The earlier out.2 belonged to the archive replaced: it goes with it.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"a.bin", "out.1", "out.1.part"}));
}

TEST_F(WriterCleanup, MissingOutputFolderCreatesNothing) {
    QarvArchiveWriter writer;
    writer.AddFile(PathOf("a.bin"), "a.bin");
    try {
        writer.Write(PathOf("no-such-folder/out.1"));
        ADD_FAILURE() << "no error";
    } catch (const EArchiveWriter& e) {
        EXPECT_NE(e.Message.find("Cannot create "), std::string::npos) << e.Message;
    }
    ExpectUntouched();
}

}  // namespace
}  // namespace qarv
