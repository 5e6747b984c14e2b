// The medium's options ride in the last record's link, which readers never
// follow: every combination reads back, classic links read as none, and a
// directory with options reads like one without.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "archive/writer/QarvArchiveWriter.hpp"
#include "archive/component/cmp_TQarvCompress.hpp"
#include "archive/format/medium_options.hpp"
#include "writer_test_support.hpp"

namespace qarv {
namespace {

TEST(MediumOptions, EveryCombinationReadsBack) {
    for (const bool wait : {false, true})
        for (const bool keepFolders : {false, true})
            for (const int codePage : {0, 1250, 1251, 1252}) {
                const MediumOptions options{wait, codePage, keepFolders};
                const std::int32_t link = EncodeMediumOptions(options);
                if (options == MediumOptions{}) {
                    EXPECT_EQ(link, 0) << "nothing to record keeps the classic link";
                    continue;
                }
                EXPECT_EQ(DecodeMediumOptions(link), std::optional<MediumOptions>(options))
                    << wait << " " << keepFolders << " " << codePage;
            }
}

TEST(MediumOptions, ClassicLinksRecordNone) {
    // 0 (our earlier writer), the offset a chained writer leaves, the largest
    // offset in a volume, and a negative one.
    for (const std::int32_t link : {0, 5 + 164, 0x50FFFFFF, 0x7FFFFFFF, -1, -164})
        EXPECT_EQ(DecodeMediumOptions(link), std::nullopt) << link;
}

class MediumOptionsInArchives : public test::ScratchTest {};

TEST_F(MediumOptionsInArchives, AreReadFromTheDirectoryAndChangeNothingElse) {
    const auto write = [this](const char* name, const MediumOptions& options) {
        QarvArchiveWriter writer;
        writer.SetMediumOptions(options);
        writer.AddMemory("install.exe", test::TextLike(3000, 1), 40000.0);
        writer.AddMemory("data.bin", test::RandomBytes(3000, 2), 40000.0);
        return writer.Write(PathOf(name)).VolumePaths.front();
    };
    const MediumOptions options{true, 1251, true};
    for (const auto& [name, expected] : {std::pair{"plain.1", MediumOptions{}}, std::pair{"options.1", options}}) {
        TQarvCompress compress;
        compress.SetCompressedFile(write(name, expected));
        compress.ReadHeaders();
        EXPECT_EQ(ReadMediumOptions(compress.Headers()), expected) << name;
        ASSERT_EQ(compress.GetFileCount(), 2);
        EXPECT_EQ(compress.GetFileStats(1).FileName, "data.bin");
    }
}

}  // namespace
}  // namespace qarv
