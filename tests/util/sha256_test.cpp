// SHA-256 against the standard's examples, and the processor's extensions
// against the portable code on every length around the block boundaries and
// on every split of the input.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "util/sha256.hpp"

namespace qarv {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Sha256, GivesTheStandardsDigests) {
    struct Case {
        std::string Input;
        const char* Digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToHex(Sha256Of(Bytes(c.Input))), c.Digest) << c.Input.size() << " bytes";
        EXPECT_EQ(ToHex(Sha256OfPortably(Bytes(c.Input))), c.Digest) << c.Input.size() << " bytes, portably";
    }
}

TEST(Sha256, AnySplitAndEitherPathGiveOneDigest) {
    std::vector<std::uint8_t> data(1000);
    std::uint32_t x = 12345;
    for (auto& byte : data) byte = static_cast<std::uint8_t>((x = x * 1103515245 + 12345) >> 16);
    for (const std::size_t length : {0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 129, 1000}) {
        const std::span<const std::uint8_t> input(data.data(), length);
        const Sha256Digest whole = Sha256OfPortably(input);
        EXPECT_EQ(Sha256Of(input), whole) << length;
        for (const std::size_t split : {std::size_t{1}, std::size_t{7}, std::size_t{64}, length / 2}) {
            Sha256 hash;
            for (std::size_t at = 0; at < length; at += std::max<std::size_t>(split, 1))
                hash.Update(input.subspan(at, std::min(std::max<std::size_t>(split, 1), length - at)));
            EXPECT_EQ(hash.Final(), whole) << length << " in pieces of " << split;
        }
    }
}

// A reader that kept the state at a block boundary checks what follows it
// again without the bytes before it.
TEST(Sha256, ResumesFromAKeptState) {
    std::vector<std::uint8_t> data(1000, 0x5A);
    data[700] = 1;
    Sha256 hash;
    hash.Update({data.data(), 640});
    const Sha256::ChainState kept = hash.State();
    ASSERT_EQ(hash.Length(), 640u);
    Sha256 resumed = Sha256::Resume(kept, 640);
    resumed.Update({data.data() + 640, data.size() - 640});
    EXPECT_EQ(resumed.Final(), Sha256Of(data));
    data[700] = 2;  // the same bytes changed after the point are told apart
    Sha256 changed = Sha256::Resume(kept, 640);
    changed.Update({data.data() + 640, data.size() - 640});
    EXPECT_NE(changed.Final(), resumed.Final());
}

}  // namespace
}  // namespace qarv
