#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "codec/cmp_TQarvStreamCompress.hpp"
#include "codec/codec_test_support.hpp"
#include "util/Exception.hpp"

namespace qarv {
namespace {

using test::Bytes;

// Runs the decoder over `input`, delivering at most `chunk` bytes per read,
// and records every write call's size.
struct DecodeRun {
    Bytes output;
    std::vector<std::int32_t> writes;
    std::vector<std::int32_t> readEntryCounts;
};

DecodeRun Decode(TQarvStreamCompress& decoder, const Bytes& input, std::size_t chunk = kQSKBufferSize) {
    DecodeRun run;
    std::size_t offset = 0;
    decoder.OnReadBuffer = [&](TQarvStreamCompress& qsk, TQSKBuffer& buf, std::int32_t& bib) {
        EXPECT_EQ(&qsk, &decoder);
        run.readEntryCounts.push_back(bib);
        const std::size_t n = std::min({chunk, input.size() - offset, buf.size()});
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(offset), n, buf.begin());
        offset += n;
        bib = static_cast<std::int32_t>(n);
    };
    decoder.OnWriteBuffer = [&](TQarvStreamCompress&, TQSKBuffer& buf, std::int32_t bib) {
        run.writes.push_back(bib);
        run.output.insert(run.output.end(), buf.begin(), buf.begin() + bib);
    };
    decoder.Decompress();
    return run;
}

DecodeRun Decode(const Bytes& input, std::size_t chunk = kQSKBufferSize) {
    TQarvStreamCompress decoder;
    return Decode(decoder, input, chunk);
}

TEST(Decoder, WorkedExample) {
    const Bytes abc4 = {0x61, 0x62, 0x63, 0x61, 0x62, 0x63, 0x61, 0x62, 0x63, 0x61, 0x62, 0x63};
    const DecodeRun run = Decode({0xE0, 0x61, 0x62, 0x63, 0x61, 0x62, 0x0F});
    EXPECT_EQ(run.output, abc4);
    EXPECT_EQ(run.writes, std::vector<std::int32_t>{12});
    EXPECT_EQ(Decode({0x20, 0x61, 0x62, 0x63, 0x61, 0x62}).output, Bytes(abc4.begin(), abc4.begin() + 6));
}

TEST(Decoder, SmallStreams) {
    const struct {
        Bytes input;
        Bytes expected;
    } cases[] = {
        {{}, {}},
        {{0xFF}, Bytes(8, 0)},                  // all predicted from the zero table
        {{0xFF, 0x01}, Bytes(9, 0)},            // bit 1 wants a literal that is not there
        {{0x00}, {}},
        {{0x00, 0x61}, {0x61}},
        {{0x00, 0x00}, {0x00}},                 // a literal equal to the prediction
        {{0x01}, {0x00}},                       // ... decodes like a set bit
    };
    for (const auto& c : cases) {
        const DecodeRun run = Decode(c.input);
        EXPECT_EQ(run.output, c.expected);
        EXPECT_EQ(std::count(run.writes.begin(), run.writes.end(), 0), 0) << "never a write of 0 bytes";
    }
}

TEST(Decoder, ContextsSharedThroughTheOverlappingBit) {
    // Literals 01 00 5A teach entry 0080 the byte 5A (history 01 00); after
    // the literals 00 80 the predicted byte comes from the same entry.
    const DecodeRun run = Decode({0xE0, 0x01, 0x00, 0x5A, 0x00, 0x80});
    ASSERT_EQ(run.output.size(), 8u);
    EXPECT_EQ(run.output[5], 0x5A);
}

TEST(Decoder, WriteBlocksAtTheBoundaries) {
    const struct {
        std::size_t size;
        std::vector<std::int32_t> writes;
    } cases[] = {
        {8192, {8192}}, {8193, {8192, 1}}, {16384, {8192, 8192}}, {16385, {8192, 8192, 1}}, {1, {1}},
    };
    for (const auto& c : cases) {
        // All-zero output: 0xFF flag bytes only, plus a literal 00 group for a tail.
        Bytes input(c.size / 8, 0xFF);
        if (c.size % 8) input.push_back(static_cast<std::uint8_t>((1u << (c.size % 8)) - 1));
        const DecodeRun run = Decode(input);
        EXPECT_EQ(run.output.size(), c.size);
        EXPECT_EQ(run.writes, c.writes) << c.size;
    }
}

TEST(Decoder, MatchesTheReferenceForAnyInputAndAnyReadSize) {
    // Arbitrary bytes are valid streams; they mix predicted bytes, literals
    // that equal the prediction and groups cut short by the end of input.
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const Bytes input = test::RandomBytes(40000 + seed * 977, seed, seed % 2 ? 256 : 4);
        const Bytes expected = test::ReferenceDecode(input);
        for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{8191}, std::size_t{8192}}) {
            const DecodeRun run = Decode(input, chunk);
            ASSERT_EQ(run.output, expected) << "seed " << seed << " chunk " << chunk;
            for (std::size_t i = 0; i + 1 < run.writes.size(); ++i) ASSERT_EQ(run.writes[i], 8192);
        }
    }
}

TEST(Decoder, ReadHandlerSeesThePreviousCountAndEndsTheRunWithZero) {
    const DecodeRun run = Decode(Bytes(20000, 0xFF), 8192);
    EXPECT_EQ(run.readEntryCounts, (std::vector<std::int32_t>{0, 8192, 8192, 3616}));
}

TEST(Decoder, UnassignedEvents) {
    TQarvStreamCompress decoder;
    decoder.Decompress();  // no read handler: no input, no output, no fault
    std::size_t offset = 0;
    const Bytes input(3000, 0xFF);
    decoder.OnReadBuffer = [&](TQarvStreamCompress&, TQSKBuffer& buf, std::int32_t& bib) {
        bib = static_cast<std::int32_t>(std::min<std::size_t>(buf.size(), input.size() - offset));
        std::fill_n(buf.begin(), bib, 0xFF);
        offset += static_cast<std::size_t>(bib);
    };
    decoder.Decompress();  // no write handler: 24000 bytes dropped block by block
    EXPECT_EQ(offset, input.size());
}

TEST(Decoder, TwoRunsOnOneObjectAgree) {
    TQarvStreamCompress decoder;
    const Bytes input = test::RandomBytes(30000, 42);
    const Bytes first = Decode(decoder, input).output;
    EXPECT_EQ(Decode(decoder, input).output, first);
}

// A short run clears only the table entries it set: runs of every length
// after one another on one object decode as each does on a fresh one.
TEST(Decoder, RunsOfAnyLengthInTurnDecodeAsAlone) {
    TQarvStreamCompress decoder;
    unsigned seed = 7;
    for (const std::size_t size : {40, 300, 30000, 200, 1500, 1900, 2300, 5000, 9, 12000, 1, 700}) {
        const Bytes input = test::RandomBytes(size, ++seed);
        EXPECT_EQ(Decode(decoder, input).output, test::ReferenceDecode(input)) << size;
    }
}

TEST(Decoder, HandlerExceptionsPassThroughAndTheObjectStaysUsable) {
    TQarvStreamCompress decoder;
    decoder.OnReadBuffer = [](TQarvStreamCompress&, TQSKBuffer& buf, std::int32_t& bib) {
        buf.fill(0xFF);
        bib = 8192;
    };
    int writes = 0;
    decoder.OnWriteBuffer = [&](TQarvStreamCompress&, TQSKBuffer&, std::int32_t) {
        if (++writes == 3) throw std::runtime_error("stop");
    };
    EXPECT_THROW(decoder.Decompress(), std::runtime_error);
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(Decode(decoder, {0x00, 0x61}).output, Bytes{0x61});
}

TEST(Decoder, ReadCountsOutsideTheBlockAreRefused) {
    for (std::int32_t bad : {-1, 8193, INT32_MAX, INT32_MIN}) {
        TQarvStreamCompress decoder;
        decoder.OnReadBuffer = [bad](TQarvStreamCompress&, TQSKBuffer&, std::int32_t& bib) { bib = bad; };
        try {
            decoder.Decompress();
            ADD_FAILURE() << bad;
        } catch (const Exception& e) {
            EXPECT_NE(e.Message.find("read handler"), std::string::npos) << e.Message;
        }
    }
}

}  // namespace
}  // namespace qarv
