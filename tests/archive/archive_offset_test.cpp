// An archive that begins behind other bytes in the file of volume 1, as in a
// self-extracting program: offsets stored in the archive count from its start.
#include "extract_fixture.hpp"

namespace qarv::test {
namespace {

struct OffsetCase {
    const char* name;
    std::size_t junk;        // bytes in front of the archive in volume 1
    std::size_t volumeSize;  // 0: one volume
};

void PrintTo(const OffsetCase& c, std::ostream* out) { *out << c.name; }

class ArchiveOffsetTest : public ExtractTest, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(ArchiveOffsetTest, ReadsListsAndExtractsBehindLeadingBytes) {
    const OffsetCase& param = GetParam();
    ArchiveBuilder builder;
    builder.Add("a.bin", Pattern(20000, 7)).Add("b.txt", Text("second member"));
    std::vector<Bytes> volumes = builder.Build(param.volumeSize);
    ASSERT_EQ(volumes.size() > 1, param.volumeSize != 0);
    Bytes junk = Pattern(param.junk, 9);
    volumes[0].insert(volumes[0].begin(), junk.begin(), junk.end());

    c.SetCompressedFile(WriteVolumes(Src(), volumes));
    c.ArchiveOffset = static_cast<std::int64_t>(param.junk);
    c.SetCompressedFile((Src() / "setup.exe").string());  // names the same volume 1: the offset stays
    EXPECT_EQ(c.ArchiveOffset, static_cast<std::int64_t>(param.junk));
    ASSERT_EQ(c.GetFileCount(), 2);
    EXPECT_EQ(c.GetFileStats(0).FileName, "a.bin");
    EXPECT_EQ(c.GetFileStats(1).FileName, "b.txt");

    c.ExtractDirectory = Out().string();
    ExtractAll();
    for (const Member& m : builder.members) EXPECT_EQ(ReadAll(Out() / m.name), m.data) << m.name;
}

INSTANTIATE_TEST_SUITE_P(Layouts, ArchiveOffsetTest,
                         ::testing::Values(OffsetCase{"OneVolume", 4096, 0}, OffsetCase{"OddOffset", 12345, 0},
                                           OffsetCase{"DataRunsIntoVolume2", 777, 5 + 2 * kRecordSize + 6000}),
                         [](const auto& testParam) { return std::string(testParam.param.name); });

TEST_F(ExtractTest, WithoutTheOffsetTheLeadingBytesAreNoDirectory) {
    ArchiveBuilder builder;
    builder.Add("a.txt", Text("x"));
    Bytes volume = builder.Build()[0];
    const Bytes junk(64, 0xFF);  // a count of -1: no directory
    volume.insert(volume.begin(), junk.begin(), junk.end());
    c.SetCompressedFile(WriteVolumes(Src(), {volume}));
    EXPECT_EQ(c.GetFileCount(), 0);
    c.ArchiveOffset = 64;
    c.ReadHeaders();
    EXPECT_EQ(c.GetFileCount(), 1);
}

}  // namespace
}  // namespace qarv::test
