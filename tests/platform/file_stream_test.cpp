// TFileStream against a model of what a stream does: each case is a run of
// reads, writes and seeks, and after every step the bytes read, the seek's
// answer, Position and Size must be the model's. The cases aim at the
// read-ahead buffer's edges, bytes still waiting in the write buffer, and a
// stream whose position 0 lies behind leading bytes (its origin).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/TFileStream.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace qarv {
namespace {

using test::Bytes;

// What one read of the stream takes from the file ahead of the reader.
constexpr std::int64_t kAhead = 256 * 1024;

enum class Op { Read, ReadToEnd, Write, Seek, Flush };

struct Step {
    Op Kind;
    std::int64_t Value;  // bytes to read or write, the block size, or the offset
};

Step Read(std::int64_t count) { return {Op::Read, count}; }
Step ReadToEnd(std::int64_t block) { return {Op::ReadToEnd, block}; }
Step Write(std::int64_t count) { return {Op::Write, count}; }
Step Seek(std::int64_t offset) { return {Op::Seek, offset}; }
Step Flush() { return {Op::Flush, 0}; }

std::string Describe(const Step& step) {
    switch (step.Kind) {
        case Op::Read: return "Read(" + std::to_string(step.Value) + ")";
        case Op::ReadToEnd: return "ReadToEnd(" + std::to_string(step.Value) + ")";
        case Op::Write: return "Write(" + std::to_string(step.Value) + ")";
        case Op::Seek: return "Seek(" + std::to_string(step.Value) + ")";
        case Op::Flush: return "Flush()";
    }
    return "?";
}

Bytes Noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

// What the stream's data should be, and where the stream should be in it.
struct Model {
    Bytes Data;
    std::int64_t Position = 0;

    Bytes Read(std::int64_t count) {
        const auto size = static_cast<std::int64_t>(Data.size());
        const std::int64_t got = Position >= size ? 0 : std::min(count, size - Position);
        Bytes bytes(Data.begin() + Position, Data.begin() + Position + got);
        Position += got;
        return bytes;
    }
    void Write(const Bytes& bytes) {
        const auto end = static_cast<std::size_t>(Position) + bytes.size();
        if (Data.size() < end) Data.resize(end, 0);  // a gap after a seek past the end reads as zeros
        std::copy(bytes.begin(), bytes.end(), Data.begin() + Position);
        Position += static_cast<std::int64_t>(bytes.size());
    }
    bool Seek(std::int64_t offset) {
        if (offset < 0) return false;
        Position = offset;
        return true;
    }
};

struct StreamCase {
    const char* Name;
    platform::FileMode Mode;            // CreateNew starts from no file; OpenReadShared reads the file below
    std::size_t FileSize = 0;  // bytes of the existing file
    std::int64_t Origin = 0;   // where the stream's position 0 lies in it
    std::vector<Step> Steps;
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.Name; }

constexpr auto kRead = platform::FileMode::OpenReadShared;
constexpr auto kNew = platform::FileMode::CreateNew;

const StreamCase kStreamCases[] = {
    // Reading through the read-ahead.
    {"BlocksThatFitTheReadAhead", kRead, 600000, 0, {ReadToEnd(8192)}},
    {"BlocksThatStraddleTheReadAhead", kRead, 600000, 0, {ReadToEnd(1000)}},
    {"ReadAcrossTheEndOfTheReadAhead", kRead, 600000, 0, {Seek(kAhead - 100), Read(300), Read(kAhead), Read(kAhead)}},
    {"LargeReadsAfterPartOfTheReadAhead", kRead, 600000, 0, {Read(10), Read(kAhead + 5000), Read(10), Read(kAhead)}},
    {"ReadAtTheEndOfAShortFile", kRead, 100, 0, {Read(1000), Read(1), Seek(50), Read(10)}},
    // Seeking within what was read ahead, to its very end, and beyond it.
    {"SeekBackInsideTheReadAhead", kRead, 600000, 0, {Read(1000), Seek(10), Read(100), Seek(0), Read(5)}},
    {"SeekForwardInsideTheReadAhead", kRead, 600000, 0, {Read(10), Seek(200000), Read(100)}},
    {"SeekToTheEndOfTheReadAhead", kRead, 600000, 0, {Read(10), Seek(kAhead), Read(100), Seek(kAhead + 1), Read(100)}},
    {"SeekBeyondTheReadAhead", kRead, 600000, 0, {Read(10), Seek(400000), Read(1000), Seek(5), Read(10)}},
    {"SeekPastTheEndReadsNothing", kRead, 600000, 0, {Read(10), Seek(700000), Read(10), Seek(599990), Read(100)}},
    {"NegativeSeekIsRefusedInPlace", kRead, 600000, 0, {Read(10), Seek(-1), Read(5), Seek(-kAhead), Read(5)}},
    // Writing: Size counts what still waits in the buffer.
    {"SizeCountsBytesStillBuffered", kNew, 0, 0, {Write(100), Write(50), Flush(), Write(10)}},
    {"WritingInsideTheFileKeepsItsSize", kNew, 0, 0, {Write(1000), Seek(10), Write(20), Seek(990), Write(20)}},
    {"WriteThenReadAfterASeek", kNew, 0, 0, {Write(5000), Seek(0), Read(5000), Read(1)}},
    {"WritesThatFillTheBuffer", kNew, 0, 0,
     {Write(200000), Write(100000), Write(kAhead), Seek(0), ReadToEnd(65536)}},
    {"LargeWriteOfAnEmptyBuffer", kNew, 0, 0, {Write(kAhead + 10), Write(10), Seek(kAhead), Read(100)}},
    {"WriteAfterReadGoesWhereTheReaderIs", kNew, 0, 0,
     {Write(1000), Seek(0), Read(10), Write(5), Read(10), Seek(0), Read(1000)}},
    {"ReadRightAfterAWriteFindsTheEnd", kNew, 0, 0, {Write(100), Read(10), Seek(50), Read(100)}},
    {"SeekPastTheEndThenWriteLeavesZeros", kNew, 0, 0, {Write(10), Seek(100), Write(10), Seek(0), Read(200)}},
    // A stream whose position 0 is behind leading bytes.
    {"OriginIsPositionZero", kRead, 6000, 1000,
     {Read(10), Seek(4000), Read(100), Seek(10), Read(5), Seek(5000), Read(1)}},
    {"OriginAcrossTheReadAhead", kRead, 600000, 777, {ReadToEnd(8192), Seek(kAhead - 50), Read(100), Seek(3), Read(3)}},
    {"OriginPastTheEndOfTheFile", kRead, 500, 1000, {Read(10), Seek(0), Read(1)}},
};

class FileStreamCases : public test::ScratchTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(FileStreamCases, BehaveAsTheModel) {
    const StreamCase& c = GetParam();
    const std::string path = PathOf("stream.bin");
    const Bytes original = Noise(c.FileSize, 1);
    if (c.Mode != kNew) test::WriteAll(path, original);
    Model model;
    if (static_cast<std::size_t>(c.Origin) < original.size()) model.Data.assign(original.begin() + c.Origin, original.end());

    platform::TFileStream stream(path, c.Mode, c.Origin);
    for (std::size_t i = 0; i < c.Steps.size(); ++i) {
        const Step& step = c.Steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + Describe(step));
        switch (step.Kind) {
            case Op::Read: {
                Bytes got(static_cast<std::size_t>(step.Value));
                got.resize(stream.Read(got.data(), got.size()));
                ASSERT_EQ(got, model.Read(step.Value));
                break;
            }
            case Op::ReadToEnd:
                for (int block = 0;; ++block) {
                    Bytes got(static_cast<std::size_t>(step.Value));
                    got.resize(stream.Read(got.data(), got.size()));
                    ASSERT_EQ(got, model.Read(step.Value)) << "block " << block;
                    if (got.empty()) break;
                }
                break;
            case Op::Write: {
                const Bytes bytes = Noise(static_cast<std::size_t>(step.Value), static_cast<unsigned>(100 + i));
                EXPECT_EQ(stream.Write(bytes.data(), bytes.size()), bytes.size());
                model.Write(bytes);
                break;
            }
            case Op::Seek:
                EXPECT_EQ(stream.Seek(step.Value), model.Seek(step.Value));
                break;
            case Op::Flush:
                stream.Flush();
                break;
        }
        ASSERT_EQ(stream.Position(), model.Position);
        ASSERT_EQ(stream.Size(), static_cast<std::int64_t>(model.Data.size()));
    }
    stream.Close();

    if (c.Mode == kNew)
        EXPECT_EQ(test::ReadAll(path), model.Data) << "what reached the file";
    else
        EXPECT_EQ(test::ReadAll(path), original) << "a reading stream changes nothing";
}

INSTANTIATE_TEST_SUITE_P(Cases, FileStreamCases, ::testing::ValuesIn(kStreamCases),
                         [](const auto& testParam) { return std::string(testParam.param.Name); });

using FileStream = test::ScratchTest;

TEST_F(FileStream, BufferedBytesReachTheFileWhenTheStreamEnds) {
    const Bytes bytes = Noise(1000, 2);
    {
        platform::TFileStream stream(PathOf("f.bin"), platform::FileMode::CreateNew);
        EXPECT_EQ(stream.Write(bytes.data(), bytes.size()), bytes.size());
    }
    EXPECT_EQ(test::ReadAll(PathOf("f.bin")), bytes);
}

// Streams hand their buffers on to later streams: streams that are open at
// once, more of them than buffers wait to be handed on, each keep their own
// bytes, in writing and in reading ahead.
TEST_F(FileStream, StreamsOpenAtOnceKeepTheirOwnBytes) {
    constexpr int kStreams = 4;
    constexpr std::size_t kPiece = 100 * 1000;  // three pieces cross a buffer's end
    std::vector<Bytes> contents;
    {
        std::vector<std::unique_ptr<platform::TFileStream>> writers;
        for (int i = 0; i < kStreams; ++i) {
            contents.push_back(Noise(3 * kPiece, static_cast<unsigned>(10 + i)));
            writers.push_back(std::make_unique<platform::TFileStream>(PathOf("f" + std::to_string(i)), platform::FileMode::CreateNew));
        }
        for (std::size_t piece = 0; piece < 3; ++piece)
            for (int i = 0; i < kStreams; ++i) (void)writers[i]->Write(contents[i].data() + piece * kPiece, kPiece);
        writers[1]->Close();
        writers.erase(writers.begin() + 2);
    }
    std::vector<std::unique_ptr<platform::TFileStream>> readers;
    std::vector<Bytes> read(kStreams, Bytes(3 * kPiece));
    for (int i = 0; i < kStreams; ++i)
        readers.push_back(std::make_unique<platform::TFileStream>(PathOf("f" + std::to_string(i)), platform::FileMode::OpenReadShared));
    for (std::size_t piece = 0; piece < 3; ++piece)
        for (int i = 0; i < kStreams; ++i)
            EXPECT_EQ(readers[i]->Read(read[i].data() + piece * kPiece, kPiece), kPiece);
    for (int i = 0; i < kStreams; ++i) EXPECT_EQ(read[i], contents[i]) << "stream " << i;
}

// Opening fails with the error of its kind, naming the file; nothing is
// created or changed.
TEST_F(FileStream, OpeningFailuresNameTheFile) {
    test::WriteAll(PathOf("existing"), "kept");
    std::filesystem::create_directory(PathOf("folder"));
    const std::string missing = PathOf("missing");
    try {
        platform::TFileStream stream(missing, platform::FileMode::OpenReadShared);
        ADD_FAILURE() << "a missing file opened";
    } catch (const platform::EFOpenError& e) {
        EXPECT_EQ(e.Message, "Cannot open file \"" + missing + "\"");
        EXPECT_FALSE(e.Reason.empty());
    }
    EXPECT_THROW(platform::TFileStream(PathOf("folder"), platform::FileMode::OpenReadShared), platform::EFOpenError) << "only files are opened";
    try {
        platform::TFileStream stream(PathOf("existing"), platform::FileMode::CreateNew);
        ADD_FAILURE() << "a new file replaced an existing one";
    } catch (const platform::EFCreateError& e) {
        EXPECT_EQ(e.Message, "Cannot create file \"" + PathOf("existing") + "\"");
        EXPECT_FALSE(e.Reason.empty());
    }
    EXPECT_EQ(test::ReadText(PathOf("existing")), "kept");
#ifndef _WIN32
    // A link left by someone else is not followed to where it points.
    std::filesystem::create_symlink(PathOf("target"), PathOf("link"));
    EXPECT_THROW(platform::TFileStream(PathOf("link"), platform::FileMode::CreateNew), platform::EFCreateError);
    EXPECT_FALSE(std::filesystem::exists(PathOf("target")));
#endif
    EXPECT_FALSE(std::filesystem::exists(missing)) << "a failed open creates nothing";
}

}  // namespace
}  // namespace qarv
