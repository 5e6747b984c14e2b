/*
 * Checks the encoder against fixed byte streams, then against two decoders: DecodeBuffer and the
 * byte-at-a-time reference, so a mistake shared by encoder and decoder still shows. The later
 * tests take EncodeBuffer's result as the expected stream and require the incremental encoder and
 * EncodeStream to produce the same bytes.
 */
#include <gtest/gtest.h>

#include "codec/QarvEncoder.hpp"
#include "codec/codec_buffers.hpp"
#include "codec/codec_test_support.hpp"

namespace qarv {
namespace {

using test::Bytes;

TEST(Encoder, WorkedExample) {
    const Bytes abc4 = {0x61, 0x62, 0x63, 0x61, 0x62, 0x63, 0x61, 0x62, 0x63, 0x61, 0x62, 0x63};
    // Five literals fill bits 0-4; the sixth byte, 63, follows 61 62 again and is predicted, so
    // bits 5-7 are set (E0). The last four predictions give 0F.
    EXPECT_EQ(EncodeBuffer(abc4), (Bytes{0xE0, 0x61, 0x62, 0x63, 0x61, 0x62, 0x0F}));
    EXPECT_EQ(EncodeBuffer(Bytes(abc4.begin(), abc4.begin() + 6)), (Bytes{0x20, 0x61, 0x62, 0x63, 0x61, 0x62}));
}

TEST(Encoder, SmallInputs) {
    EXPECT_EQ(EncodeBuffer(Bytes{}), Bytes{});
    EXPECT_EQ(EncodeBuffer(Bytes(8, 0)), Bytes{0xFF});
    // Nine zeros are all predicted: a full group FF, then one bit of a second group whose unused
    // bits stay clear.
    EXPECT_EQ(EncodeBuffer(Bytes(9, 0)), (Bytes{0xFF, 0x01}));
    EXPECT_EQ(EncodeBuffer(Bytes{0x61}), (Bytes{0x00, 0x61}));
    EXPECT_EQ(EncodeBuffer(Bytes{0x00}), Bytes{0x01});
}

TEST(Encoder, RoundTripsAtBlockBoundarySizes) {
    for (std::size_t size : {0u, 1u, 7u, 8u, 9u, 8191u, 8192u, 8193u, 16384u, 3u << 20}) {
        for (const Bytes& data : {test::RandomBytes(size, 7), test::TextLike(size, 9), Bytes(size, 0x55)}) {
            const Bytes encoded = EncodeBuffer(data);
            ASSERT_EQ(DecodeBuffer(encoded), data) << size;
            ASSERT_EQ(test::ReferenceDecode(encoded), data) << size;
            // Worst case is all literals plus one flag byte per group of eight begun: 9 bytes give
            // at most 11.
            ASSERT_LE(encoded.size(), data.size() + (data.size() + 7) / 8);
        }
    }
}

TEST(Encoder, OutputDoesNotDependOnHowTheInputIsSplit) {
    const Bytes data = test::TextLike(50000, 3);
    const Bytes whole = EncodeBuffer(data);
    // Pieces that are no multiple of 8 leave a group open between Write calls.
    for (std::size_t piece : {1u, 3u, 8u, 13u, 8192u, 8199u}) {
        Bytes out;
        QarvEncoder encoder([&](const std::uint8_t* p, std::size_t n) { out.insert(out.end(), p, p + n); });
        for (std::size_t i = 0; i < data.size(); i += piece)
            encoder.Write({data.data() + i, std::min(piece, data.size() - i)});
        encoder.Finish();
        ASSERT_EQ(out, whole) << piece;
        EXPECT_EQ(encoder.BytesIn(), 0u + data.size());
        EXPECT_EQ(encoder.BytesOut(), 0u + whole.size());
    }
}

TEST(Encoder, FinishStartsAFreshStream) {
    Bytes out;
    QarvEncoder encoder([&](const std::uint8_t* p, std::size_t n) { out.insert(out.end(), p, p + n); });
    const Bytes data = test::TextLike(1000, 1);
    encoder.Write(data);
    encoder.Finish();
    const Bytes first = out;
    out.clear();
    // Predictions or history kept from the first stream would turn literals into set bits here.
    encoder.Write(data);
    encoder.Finish();
    EXPECT_EQ(out, first);
}

TEST(Encoder, StreamsWithBoundedBlocks) {
    const Bytes data = test::TextLike(200000, 5);
    std::size_t offset = 0, largestWrite = 0;
    Bytes encoded;
    EncodeStream(
        [&](std::uint8_t* p, std::size_t n) {
            n = std::min(n, data.size() - offset);
            std::copy_n(data.data() + offset, n, p);
            offset += n;
            return n;
        },
        [&](const std::uint8_t* p, std::size_t n) {
            largestWrite = std::max(largestWrite, n);
            encoded.insert(encoded.end(), p, p + n);
        });
    EXPECT_EQ(encoded, EncodeBuffer(data));
    // Nine bytes is the largest group: a flag and eight literals.
    EXPECT_LE(largestWrite, 8192u + 9u);
}

}  // namespace
}  // namespace qarv
