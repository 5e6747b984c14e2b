// Work files' names stand for their target's whole name: a run that looks
// for its own leftovers finds nothing made for another name, however much of
// it the two share, and a name too long to be held whole still gives a file
// name the system takes.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/files.hpp"
#include "platform/work_file.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"
#include "util/code_pages.hpp"
#include "util/paths.hpp"

namespace qarv {
namespace {

using platform::WorkFile;
using platform::WorkFileKind;

class WorkFiles : public test::ScratchTest {};

TEST_F(WorkFiles, NamesStandForTheWholeTargetName) {
    const std::string accented = "\xC3\xA9";  // two bytes, never to be cut apart
    std::string cutInACharacter(220, 'n');
    for (int i = 0; i < 10; ++i) cutInACharacter += accented;
    // Up to 238 bytes a target's name is held whole; beyond, it is cut and hashed.
    for (const std::string& target : {std::string("setup.1"), std::string(238, 'n'), std::string(239, 'n'),
                                      std::string(255, 'n'), cutInACharacter}) {
        SCOPED_TRACE(target.size());
        const std::string path = PathOf(target);
#ifdef _WIN32
        if (path.size() >= 260) continue;  // beyond the longest path Windows takes without a prefix
#endif
        test::WriteAll(path, "earlier");
        const Outcome<std::string> aside = WorkFile::MoveAside(path);
        ASSERT_TRUE(aside) << aside.Reason();
        const Outcome<std::unique_ptr<WorkFile>> work = WorkFile::Create(path);
        ASSERT_TRUE(work) << work.Reason();
        for (const auto& [made, kind] : {std::pair{(*work)->Path(), WorkFileKind::New},
                                         std::pair{*aside, WorkFileKind::MovedAside}}) {
            const std::string name = ExtractFileName(made);
            EXPECT_EQ(ExtractFilePath(made), ExtractFilePath(path));
            EXPECT_EQ(name.front(), '.');
            EXPECT_LE(name.size(), 255u) << name;
            EXPECT_TRUE(IsUtf8(name)) << name;
            EXPECT_EQ(WorkFile::KindOf(name, target), kind) << name;
            // Other targets: one more or another last character, the name without its first byte, its first 64 bytes.
            const std::string differentEnd = target.substr(0, target.size() - 1) + "x";
            for (const std::string& other : {target + "0", differentEnd, target.substr(1), target.substr(0, 64)}) {
                if (other != target) {
                    EXPECT_EQ(WorkFile::KindOf(name, other), std::nullopt) << other;
                }
            }
        }
    }
}

// What a killed run left is found by its targets' names alone and removed;
// a work file still being written and a user's own hidden files are not.
TEST_F(WorkFiles, LeftoversOfTargetsAreFoundAndOnlyUnwrittenOnesRemoved) {
    const Outcome<std::unique_ptr<WorkFile>> writing = WorkFile::Create("a.bin");
    ASSERT_TRUE(writing) << writing.Reason();
    const std::unique_ptr<platform::TFileStream> stream = (*writing)->TakeStream();
    for (const char* name : {".b.bin.qarv-abc123", ".b.bin.qarv-old-xyz789", ".b.bin.qarv-notes", ".b.bin",
                             ".c.bin.qarv-abc123", "b.bin"})
        test::WriteAll(name, "x");
    const std::vector<platform::FoundWorkFile> found = WorkFile::FindIn("", {"a.bin", "b.bin"});
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].Name, ExtractFileName((*writing)->Path()));
    EXPECT_EQ(found[0].TargetName, "a.bin");
    EXPECT_EQ(found[1].Name, ".b.bin.qarv-abc123");
    EXPECT_EQ(found[1].Kind, WorkFileKind::New);
    EXPECT_EQ(found[2].Name, ".b.bin.qarv-old-xyz789");
    EXPECT_EQ(found[2].Kind, WorkFileKind::MovedAside);

    EXPECT_FALSE(platform::RemoveFileNoOneWrites((*writing)->Path()));  // its creator still writes it
    EXPECT_TRUE(platform::FileExists((*writing)->Path()));
    EXPECT_TRUE(platform::RemoveFileNoOneWrites(".b.bin.qarv-abc123"));
    EXPECT_FALSE(platform::FileExists(".b.bin.qarv-abc123"));
}

}  // namespace
}  // namespace qarv
