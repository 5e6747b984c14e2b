/*
 * Turns bytes into groups of one flag byte and up to eight literals, and adapts the encoder and
 * its decoder to read and write callbacks. Write completes an open group through EncodeByte, runs
 * whole groups in an inlined loop, and leaves the remainder open for the next call. Both paths
 * share the table and the last two bytes, so they must produce identical output.
 */
#include "codec/QarvEncoder.hpp"

#include <vector>

namespace qarv {

QarvEncoder::QarvEncoder(Sink sink) : sink_(std::move(sink)) {}

void QarvEncoder::Reset() noexcept {
    table_.fill(0);
    outCount_ = 0;
    bit_ = 0;
    prior_ = last_ = 0;
}

void QarvEncoder::FlushBlock() {
    if (outCount_ == 0) return;
    if (sink_) sink_(out_.data(), outCount_);
    bytesOut_ += outCount_;
    outCount_ = 0;
}

void QarvEncoder::EncodeByte(std::uint8_t byte) noexcept {
    // The flag byte's place is reserved before its literals, and its bits are filled in as the
    // group grows.
    if (bit_ == 0) {
        flagPos_ = outCount_++;
        out_[flagPos_] = 0;
    }
    const unsigned context = QarvContext(prior_, last_);
    if (table_[context] == byte) {
        out_[flagPos_] = static_cast<std::uint8_t>(out_[flagPos_] | (1u << bit_));
    } else {
        table_[context] = byte;
        out_[outCount_++] = byte;
    }
    prior_ = last_;
    last_ = byte;
    bit_ = (bit_ + 1) & 7;
}

void QarvEncoder::Write(std::span<const std::uint8_t> data) {
    const std::uint8_t* src = data.data();
    const std::uint8_t* const end = src + data.size();
    bytesIn_ += data.size();

    // Finish an open group byte by byte.
    while (bit_ != 0 && src != end) EncodeByte(*src++);
    // Flushing waits for a group boundary: an open group's flag byte is still changing, and
    // flagPos_ points into out_.
    if (bit_ == 0 && outCount_ >= kQSKBufferSize) FlushBlock();

    // Whole groups. Every context comes from the input itself, so nothing
    // waits on the table: the match is a compare, the flag bit an or, and the
    // literal is stored unconditionally with the output position advanced
    // only when it is needed.
    std::uint8_t* const table = table_.data();
    std::uint8_t* const out = out_.data();
    unsigned prior = prior_, last = last_;
    while (end - src >= 8) {
        // Eight bytes of 0x41 on a fresh table miss three times, until the context repeats, then
        // hit five times: flag 0xF8 and three literals, four bytes in all.
        std::size_t pos = outCount_ + 1;
        unsigned flag = 0;
        for (unsigned i = 0; i < 8; ++i) {
            const unsigned byte = src[i];
            // Must equal what QarvContext gives EncodeByte, or the output would depend on how the
            // input is split.
            const unsigned context = (prior << 7) ^ last;
            const unsigned hit = table[context] == byte;
            table[context] = static_cast<std::uint8_t>(byte);
            out[pos] = static_cast<std::uint8_t>(byte);
            pos += hit ^ 1u;
            flag |= hit << i;
            prior = last;
            last = byte;
        }
        out[outCount_] = static_cast<std::uint8_t>(flag);
        outCount_ = pos;
        src += 8;
        if (outCount_ >= kQSKBufferSize) {
            prior_ = prior;
            last_ = last;
            FlushBlock();
        }
    }
    prior_ = prior;
    last_ = last;

    while (src != end) EncodeByte(*src++);
}

// An unfinished group can go out as it stands, since its unused flag bits were never set. The byte
// totals are not reset and run on across streams.
void QarvEncoder::Finish() {
    FlushBlock();
    Reset();
}

void EncodeStream(const ReadFn& read, const WriteFn& write) {
    QarvEncoder encoder(write);
    std::vector<std::uint8_t> block(1 << 16);
    for (;;) {
        const std::size_t n = read(block.data(), block.size());
        if (n == 0) break;
        encoder.Write({block.data(), n});
    }
    encoder.Finish();
}

void DecodeStream(const ReadFn& read, const WriteFn& write) {
    TQarvStreamCompress decoder;
    // A count of 0 from `read` ends the decoder's input.
    decoder.OnReadBuffer = [&](TQarvStreamCompress&, TQSKBuffer& buf, std::int32_t& count) {
        count = static_cast<std::int32_t>(read(buf.data(), buf.size()));
    };
    decoder.OnWriteBuffer = [&](TQarvStreamCompress&, TQSKBuffer& buf, std::int32_t count) {
        write(buf.data(), static_cast<std::size_t>(count));
    };
    decoder.Decompress();
}

}  // namespace qarv
