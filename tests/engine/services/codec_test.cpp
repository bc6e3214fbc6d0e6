/*
 * Checks the codec that packs text as gzip inside Base64, each layer alone and then both together,
 * and the SHA-256, HMAC and PBKDF2 functions. Fixed vectors pin the exact output, so an encoder
 * and decoder that share a mistake cannot pass by agreeing with each other; round trips cover
 * larger and odder input. Decoders return a value or an error, so ok() is asserted before either
 * is used. An error starts with the name of the layer that failed, which lets the tests of packed
 * text tell where bad input was stopped.
 */
#include "engine/services/Codec.h"
#include "engine/base/Sha256.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace engine::codec;

namespace {

// Takes two digits at a time, so "1f8b" becomes the bytes 0x1F and 0x8B; a last odd digit is
// dropped, and std::stoi throws if a pair does not start with a number.
std::string FromHex(std::string_view hex) {
    std::string out;
    // Comparing i + 1 with the size, rather than i with size() - 1, keeps empty input out of the
    // loop: the unsigned subtraction would wrap around.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// The C++ standard fixes the output of mt19937 for a given seed, so the bytes are the same on each
// platform. Such data hardly compresses, which makes it a counterpart to the repetitive cases.
std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

// "hello" as written by another gzip encoder (mtime 0, OS unix, level 9 flag).
const std::string kHelloGzip = FromHex("1f8b0800000000000203cb48cdc9c9070086a6103605000000");

}  // namespace

// The first three gzip bytes, 1F 8B 08, are 24 bits and so fill exactly four Base64 characters,
// "H4sI", whatever text follows. Even empty text has them.
TEST(Codec, PackedTextRoundTripsAndStartsWithGzipMagic) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"one byte", "a"},
        {"ascii", "{\"frames\":[1,2,3],\"mission\":\"l1_m1\"}"},
        {"chinese", "网络对时失败 · 互联网时间：2026年"},
        {"nul bytes", std::string("a\0b\0\0c", 6)},
        {"random 100 KiB", RandomBytes(100 * 1024, 7)},
        {"repetitive 2 MiB", std::string(2 << 20, 'x')},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        const std::string packed = ZipAndEncode(text);
        EXPECT_EQ(packed.substr(0, 4), "H4sI");
        // The packed text must be one line, without the wrapping that some Base64 encoders add.
        EXPECT_EQ(packed.find_first_of("\r\n"), std::string::npos);
        auto back = DecodeAndUnzip(packed);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, text);
    }
}

// Only the header and trailer are compared with kHelloGzip. Deflate lets encoders choose different
// bytes for the same text, but the CRC and length depend on the text alone.
TEST(Codec, GzipIsOneStandardMemberReadableBothWays) {
    const std::string gz = GzipCompress("hello");
    // A 10-byte header and an 8-byte trailer are the least a member can have. The check also
    // guards the indexing and the size() - 8 below.
    ASSERT_GE(gz.size(), 18u);
    // Where char is signed, a byte such as 0x8B is negative and would not equal the constant
    // without the cast.
    EXPECT_EQ(static_cast<unsigned char>(gz[0]), 0x1F);
    EXPECT_EQ(static_cast<unsigned char>(gz[1]), 0x8B);
    EXPECT_EQ(static_cast<unsigned char>(gz[2]), 0x08);  // deflate
    EXPECT_EQ(static_cast<unsigned char>(gz[8]), 0x02);  // best-compression flag of level 9
    // Trailer: CRC-32 then the length, little-endian.
    EXPECT_EQ(gz.substr(gz.size() - 8), kHelloGzip.substr(kHelloGzip.size() - 8));

    auto other = GzipDecompress(kHelloGzip);
    ASSERT_TRUE(other.ok()) << other.error();
    EXPECT_EQ(*other, "hello");
    EXPECT_EQ(Base64Encode(kHelloGzip), "H4sIAAAAAAACA8tIzcnJBwCGphA2BQAAAA==");

    // Concatenated members read as one text, as gzip does.
    auto joined = GzipDecompress(GzipCompress("hello ") + GzipCompress("world"));
    ASSERT_TRUE(joined.ok()) << joined.error();
    EXPECT_EQ(*joined, "hello world");
}

TEST(Codec, Base64KnownVectors) {
    // Lengths 0 to 6 go through no padding, two signs and one sign. The bytes FB FF split into the
    // values 62, 63 and 60, which brings in the two symbols + and /.
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},
        {"foo", "Zm9v"},   {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}, {FromHex("fbff"), "+/8="}, {FromHex("000000"), "AAAA"},
    };
    for (const auto& [raw, text] : vectors) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Base64Encode(raw), text);
        auto back = Base64Decode(text);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, raw);
    }
    // Blanks between characters are skipped.
    auto spaced = Base64Decode(" Zm9v\r\nYmFy\t");
    ASSERT_TRUE(spaced.ok()) << spaced.error();
    EXPECT_EQ(*spaced, "foobar");
    // Every byte value survives.
    std::string all;
    // The counter is an int because an unsigned char would never reach 256. The 256 bytes are 85
    // groups of three and one left over, so padding is exercised too.
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    EXPECT_EQ(*Base64Decode(Base64Encode(all)), all);
}

TEST(Codec, Base64RejectsMalformedText) {
    // The reasons also fix which fault is reported first: "Zg===" has five characters, yet it must
    // fail for data after padding, not for its length. The literal "\xC3\xA9" "AA" is split
    // because the escape would otherwise take the two letters as further hex digits, and the
    // explicit length 4 keeps the text from ending at its NUL.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"Zg=", "not a multiple of 4"},
        {"Zm9", "not a multiple of 4"},
        {"Z===", "misplaced padding"},
        {"=Zg=", "misplaced padding"},
        {"Zg===", "data after padding"},
        {"Zg==Zg==", "data after padding"},
        {"Zm=v", "data after padding"},
        {"Zm9v!A==", "invalid character 0x21 at offset 4"},
        {"Zm9-", "invalid character"},  // URL-safe alphabet is not accepted
        {"\xC3\xA9" "AA", "invalid character 0xC3"},
        {std::string("Zm\0v", 4), "invalid character 0x00"},
    };
    for (const auto& [text, reason] : bad) {
        SCOPED_TRACE(text);
        auto r = Base64Decode(text);
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find("Base64: "), std::string::npos) << r.error();
        EXPECT_NE(r.error().find(reason), std::string::npos) << r.error();
    }
}

TEST(Codec, GzipRejectsCorruptInput) {
    // The 5000 equal bytes shrink to almost nothing while the 3000 random ones do not, so the
    // middle of the stream lies inside compressed data, clear of header and trailer.
    const std::string good = GzipCompress(std::string(5000, 'a') + RandomBytes(3000, 3));
    std::string flippedData = good;
    flippedData[good.size() / 2] = static_cast<char>(flippedData[good.size() / 2] ^ 0x55);
    std::string badCrc = good;
    // The last 8 bytes are the CRC and then the length, 4 bytes each, so size - 6 falls in the
    // CRC.
    badCrc[good.size() - 6] = static_cast<char>(badCrc[good.size() - 6] ^ 1);
    std::string badLength = good;
    // This is the third byte of the little-endian length: 8000 becomes 8000 + 65536 = 73536, while
    // the data and CRC stay right.
    badLength[good.size() - 2] = static_cast<char>(badLength[good.size() - 2] ^ 1);
    std::string badMethod = good;
    // Byte 2 names the compression method, and 8, deflate, is the one in use.
    badMethod[2] = 7;

    // Input that ends too early is "truncated", even with just one trailer byte gone, while a
    // complete stream with wrong content is "corrupt data". Bytes after the end are accepted when
    // they form another member, as tested above; "xyz" does not, so its 3 bytes are counted in the
    // error.
    const std::vector<std::tuple<const char*, std::string, std::string>> bad = {
        {"empty", "", "empty input"},
        {"plain text", "hello, not gzip", "bad magic"},
        {"magic only", "\x1f\x8b", "truncated"},
        {"header only", good.substr(0, 10), "truncated"},
        {"half", good.substr(0, good.size() / 2), "truncated"},
        {"trailer cut", good.substr(0, good.size() - 1), "truncated"},
        {"flipped data byte", flippedData, "corrupt data"},
        {"bad crc", badCrc, "corrupt data"},
        {"bad length", badLength, "corrupt data"},
        {"bad method", badMethod, "corrupt data"},
        {"trailing bytes", good + "xyz", "3 unexpected bytes after the end"},
        {"zlib stream", FromHex("789ccb48cdc9c90700062c0215"), "bad magic"},
    };
    for (const auto& [name, bytes, reason] : bad) {
        SCOPED_TRACE(name);
        auto r = GzipDecompress(bytes);
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find("Gzip: "), std::string::npos) << r.error();
        EXPECT_NE(r.error().find(reason), std::string::npos) << r.error();
    }
}

TEST(Codec, PackedTextRejectsCorruptInput) {
    const std::string packed = ZipAndEncode("the replay of the best run");
    // "H4sI" is valid Base64 for the three bytes 1F 8B 08, so the gzip layer must be the one to
    // refuse it. The cut in the middle is rounded down to a multiple of 4 for the same reason:
    // otherwise the Base64 length check would fail first.
    const std::vector<std::tuple<const char*, std::string, std::string>> bad = {
        {"not base64", "H4sI!!!!", "Base64: invalid character"},
        {"base64 of plain text", engine::codec::Base64Encode("hello"), "Gzip: not a gzip stream"},
        {"prefix only", "H4sI", "Gzip: truncated"},
        {"cut in the middle", packed.substr(0, packed.size() / 2 / 4 * 4), "Gzip: truncated"},
        {"odd length", packed.substr(0, packed.size() - 1), "Base64: "},
    };
    for (const auto& [name, text, reason] : bad) {
        SCOPED_TRACE(name);
        auto r = DecodeAndUnzip(text);
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find(reason), std::string::npos) << r.error();
    }
}

TEST(Codec, DecompressionStopsAtTheSizeBound) {
    // 16 MiB of zeros packs into a few kilobytes: a small input that would expand hugely.
    const std::string bomb = GzipCompress(std::string(16 << 20, '\0'));
    // Deflate shrinks data by at most about 1000 to 1, so some 16 KiB is expected here.
    EXPECT_LT(bomb.size(), 64u * 1024);

    // The bound applies to the output: the input is far below 1 MiB, yet the call must fail.
    auto capped = GzipDecompress(bomb, 1 << 20);
    ASSERT_FALSE(capped.ok());
    EXPECT_NE(capped.error().find("exceeds 1048576 bytes"), std::string::npos) << capped.error();

    auto exact = GzipDecompress(bomb, 16 << 20);  // exactly at the bound is allowed
    ASSERT_TRUE(exact.ok()) << exact.error();
    EXPECT_EQ(exact->size(), size_t{16} << 20);

    // The bound can also be given for packed text, and the gzip layer's message comes through.
    auto viaText = DecodeAndUnzip(Base64Encode(bomb), 1000);
    ASSERT_FALSE(viaText.ok());
    EXPECT_NE(viaText.error().find("exceeds 1000 bytes"), std::string::npos);
}

// Padding adds at least 9 bytes, a marker and an 8-byte length. So 55 bytes still fit one 64-byte
// block and 56 need a second; 119 and 120 are the same edge one block later.
TEST(Sha256, KnownVectorsAndBlockBoundaries) {
    using engine::crypto::Sha256Of;
    using engine::crypto::ToHex;
    EXPECT_EQ(ToHex(Sha256Of("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(ToHex(Sha256Of("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(ToHex(Sha256Of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // A million bytes are exactly 15625 blocks, so the padding gets a block of its own.
    EXPECT_EQ(ToHex(Sha256Of(std::string(1000000, 'a'))), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");

    // Fed in two pieces at every split point, lengths around the 64-byte block and padding edges.
    for (size_t len : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u}) {
        const std::string msg = RandomBytes(len, static_cast<unsigned>(len));
        const auto whole = Sha256Of(msg);
        // Both ends are included, so at cut 0 and at cut len one of the two pieces is empty and
        // must leave the hash unchanged.
        for (size_t cut = 0; cut <= len; ++cut) {
            engine::crypto::Sha256 h;
            h.Update(std::string_view(msg).substr(0, cut));
            h.Update(std::string_view(msg).substr(cut));
            ASSERT_EQ(h.Finish(), whole) << "len " << len << " cut " << cut;
        }
    }
}

TEST(Sha256, HmacAndPbkdf2KnownVectors) {
    using namespace engine::crypto;
    // RFC 4231 cases 1, 2 and 6 (a key longer than a block).
    EXPECT_EQ(ToHex(HmacSha256(std::string(20, '\x0b'), "Hi There")), "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    EXPECT_EQ(ToHex(HmacSha256("Jefe", "what do ya want for nothing?")), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // HMAC first hashes a key longer than the 64-byte block, and this 131-byte key takes that
    // path; the shorter ones are padded with zeros instead.
    EXPECT_EQ(ToHex(HmacSha256(std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First")),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
    // PBKDF2-HMAC-SHA256, 32-byte output.
    EXPECT_EQ(ToHex(Pbkdf2Sha256("password", "salt", 1)), "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af");
    // Two is the lowest count at which a second HMAC round is XORed into the first; with one
    // iteration that step never runs.
    EXPECT_EQ(ToHex(Pbkdf2Sha256("password", "salt", 2)), "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69");
    EXPECT_EQ(ToHex(Pbkdf2Sha256("password", "salt", 4096)), "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43");

    EXPECT_TRUE(ConstantTimeEquals("abc", "abc"));
    EXPECT_FALSE(ConstantTimeEquals("abc", "abd"));
    // A shared beginning is not enough: different lengths must compare unequal.
    EXPECT_FALSE(ConstantTimeEquals("abc", "abcd"));
}
