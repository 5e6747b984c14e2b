// A program outside the tree, built against the installed package.
#include <codec/codec_buffers.hpp>

#include <cstdio>
#include <string_view>

int main() {
    constexpr std::string_view text = "abcabcabcabc";
    const auto packed = qarv::EncodeBuffer({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    const auto plain = qarv::DecodeBuffer(packed);
    // The exact size matters too: the 12 bytes of text must pack into 7, so a codec that merely
    // stored its input would fail even though the text came back.
    const bool ok = packed.size() == 7 && std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()) == text;
    std::puts(ok ? "consumer: round trip ok" : "consumer: round trip FAILED");
    return ok ? 0 : 1;
}
