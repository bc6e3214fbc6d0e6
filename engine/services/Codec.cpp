/*
 * Packs bytes with gzip and Base64 and unpacks them again. GzipCompress and GzipDecompress drive a
 * zlib stream in a loop, tracking how much input was consumed and output produced, because zlib's
 * counters may be narrower than size_t. The Base64 pair works on groups of three bytes and four
 * characters. ZipAndEncode and DecodeAndUnzip chain the two layers in opposite order, and bad
 * input while decoding comes back as a failed Result.
 */
#include "engine/services/Codec.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace engine::codec {
namespace {

// Step by which decompression output grows, and the least extra room compression adds when its
// buffer is full.
constexpr size_t kChunk = 64 * 1024;

// zlib counts in uInt; feed larger buffers piecewise.
uInt ClampToUInt(size_t n) { return static_cast<uInt>(std::min<size_t>(n, UINT_MAX)); }

// Prefers zlib's own text, which may be null, and falls back to the numeric code.
std::string ZlibMessage(const z_stream& zs, int code) {
    if (zs.msg) return zs.msg;
    return fmt::format("zlib error {}", code);
}

}  // namespace

// Out-of-range levels are clamped to 0..9, so zlib's -1 for its default level becomes 0, which
// stores without compressing.
std::string GzipCompress(std::string_view bytes, int level) {
    z_stream zs{};
    // windowBits 15 + 16: a gzip wrapper instead of the zlib one.
    if (deflateInit2(&zs, std::clamp(level, 0, 9), Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();

    std::string out;
    // deflateBound estimates the worst case, so one pass normally suffices; the loop still grows
    // the buffer if it fills up.
    out.resize(deflateBound(&zs, static_cast<uLong>(std::min<size_t>(bytes.size(), ULONG_MAX))) + 32);
    size_t produced = 0;
    size_t consumed = 0;
    for (;;) {
        const size_t inLeft = bytes.size() - consumed;
        const uInt feed = ClampToUInt(inLeft);
        // Z_FINISH may be given only once all remaining input fits in this feed, and is then
        // repeated until the stream ends. Empty input is its own last feed and yields a valid
        // empty gzip member.
        const bool last = feed == inLeft;
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + consumed));
        zs.avail_in = feed;
        if (produced == out.size()) out.resize(out.size() * 2 + kChunk);
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        const uInt room = ClampToUInt(out.size() - produced);
        zs.avail_out = room;
        const int rc = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
        // zlib lowers avail_out and avail_in by what it used, so the differences are this round's
        // progress.
        produced += room - zs.avail_out;
        consumed += feed - zs.avail_in;
        if (rc == Z_STREAM_END) break;
        if (rc == Z_STREAM_ERROR) {
            deflateEnd(&zs);
            throw std::runtime_error("Gzip: compressor state error");
        }
        // Z_OK / Z_BUF_ERROR: more output room is needed or more input follows.
    }
    deflateEnd(&zs);
    out.resize(produced);
    return out;
}

// Inflates chunk by chunk into a growing string. Every exit after inflateInit2 calls inflateEnd,
// which frees zlib's state; a new return path has to do the same.
Result<std::string> GzipDecompress(std::string_view gzip, size_t maxBytes) {
    using R = Result<std::string>;
    if (gzip.empty()) return R::Fail("Gzip: empty input");
    if (gzip.size() < 2 || static_cast<unsigned char>(gzip[0]) != 0x1F || static_cast<unsigned char>(gzip[1]) != 0x8B)
        return R::Fail("Gzip: not a gzip stream (bad magic bytes)");

    z_stream zs{};
    // Adding 16 to the window bits accepts the gzip wrapper alone, so zlib checks its header and
    // trailer.
    if (inflateInit2(&zs, 15 + 16) != Z_OK) return R::Fail("Gzip: cannot initialise the decompressor");

    std::string out;
    size_t consumed = 0;
    const size_t limit = maxBytes == SIZE_MAX ? SIZE_MAX : maxBytes + 1;  // one byte more than allowed shows an overflow
    for (;;) {
        const size_t inLeft = gzip.size() - consumed;
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data() + consumed));
        zs.avail_in = ClampToUInt(inLeft);
        const uInt fed = zs.avail_in;

        if (out.size() >= limit) {
            inflateEnd(&zs);
            return R::Fail(fmt::format("Gzip: decompressed size exceeds {} bytes", maxBytes));
        }
        // With maxBytes = 100 the limit is 101, so the buffer offers 101 bytes: a stream of
        // exactly 100 ends with one byte spare, while a longer one fills the last byte and fails
        // the size check below.
        const size_t room = std::min(kChunk, limit - out.size());
        const size_t start = out.size();
        out.resize(start + room);
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + start);
        zs.avail_out = ClampToUInt(room);

        const int rc = inflate(&zs, Z_NO_FLUSH);
        // Cuts the string back to what was really written, so the next round appends without a
        // gap.
        out.resize(start + (ClampToUInt(room) - zs.avail_out));
        consumed += fed - zs.avail_in;

        if (out.size() > maxBytes) {
            inflateEnd(&zs);
            return R::Fail(fmt::format("Gzip: decompressed size exceeds {} bytes", maxBytes));
        }
        if (rc == Z_STREAM_END) {
            if (consumed == gzip.size()) break;
            // Another member may follow; anything else after the stream is an error.
            const auto* rest = reinterpret_cast<const unsigned char*>(gzip.data() + consumed);
            if (gzip.size() - consumed >= 2 && rest[0] == 0x1F && rest[1] == 0x8B) {
                // Resets the stream but keeps the gzip setting. Output is appended to the same
                // string, so maxBytes bounds the total of all members.
                inflateReset(&zs);
                continue;
            }
            inflateEnd(&zs);
            return R::Fail(fmt::format("Gzip: {} unexpected bytes after the end of the stream", gzip.size() - consumed));
        }
        if (rc == Z_OK) continue;
        // No progress was possible. With output room left, the input must have run out before the
        // end of the stream: a cut-off stream first returns Z_OK and lands here on the next round.
        if (rc == Z_BUF_ERROR) {
            if (zs.avail_out == 0) continue;  // output full; loop grows it
            inflateEnd(&zs);
            return R::Fail("Gzip: truncated stream");
        }
        // Taken before inflateEnd, while zs still describes the error.
        std::string why = ZlibMessage(zs, rc);
        inflateEnd(&zs);
        if (rc == Z_MEM_ERROR) return R::Fail("Gzip: out of memory");
        return R::Fail("Gzip: corrupt data (" + why + ")");
    }
    inflateEnd(&zs);
    return R::Ok(std::move(out));
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverts the alphabet at compile time. All 256 byte values have an entry, so any character can be
// looked up without a range check; -1 marks those outside the alphabet.
constexpr std::array<int8_t, 256> MakeDecodeTable() {
    std::array<int8_t, 256> t{};
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return t;
}
constexpr auto kDecode = MakeDecodeTable();

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes make 24 bits, read as four 6-bit indices: "Man" is 0x4D616E, giving 19, 22,
        // 5, 46 and so "TWFu".
        const uint32_t v = (uint32_t{p[i]} << 16) | (uint32_t{p[i + 1]} << 8) | p[i + 2];
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    const size_t rest = bytes.size() - i;
    // Missing bytes count as zero bits and '=' fills the quartet: "M" becomes "TQ==" and "Ma"
    // becomes "TWE=".
    if (rest == 1) {
        const uint32_t v = uint32_t{p[i]} << 16;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out += "==";
    } else if (rest == 2) {
        const uint32_t v = (uint32_t{p[i]} << 16) | (uint32_t{p[i + 1]} << 8);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

// Collects six bits per character and writes bytes when a quartet is complete. Offsets in messages
// count from the start of the text, blanks included.
Result<std::string> Base64Decode(std::string_view text) {
    using R = Result<std::string>;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t group = 0;
    int inGroup = 0;    // characters of the current quartet seen (data and padding)
    int padding = 0;    // '=' seen
    size_t count = 0;   // significant characters seen
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsBlank(c)) continue;
        ++count;
        if (c == '=') {
            // Only the last one or two characters of the last quartet may be padding.
            if (inGroup < 2) return R::Fail(fmt::format("Base64: misplaced padding at offset {}", i));
            ++padding;
            ++inGroup;
        } else {
            const int8_t v = kDecode[static_cast<unsigned char>(c)];
            if (v < 0) return R::Fail(fmt::format("Base64: invalid character 0x{:02X} at offset {}", static_cast<unsigned char>(c), i));
            if (padding > 0) return R::Fail(fmt::format("Base64: data after padding at offset {}", i));
            group = (group << 6) | static_cast<uint32_t>(v);
            ++inGroup;
        }
        if (inGroup == 4) {
            // Padding adds no bits, so the group is moved up to its full 24. For "TQ==" the bits
            // 19 and 16 shifted by 12 give 0x4D0000, and only the top byte is written.
            group <<= 6 * padding;
            out.push_back(static_cast<char>((group >> 16) & 0xFF));
            if (padding < 2) out.push_back(static_cast<char>((group >> 8) & 0xFF));
            if (padding < 1) out.push_back(static_cast<char>(group & 0xFF));
            group = 0;
            inGroup = 0;
            if (padding > 0) {
                // Padding ends the text: only blanks may follow.
                for (size_t j = i + 1; j < text.size(); ++j)
                    if (!IsBlank(text[j])) return R::Fail(fmt::format("Base64: data after padding at offset {}", j));
                break;
            }
        }
    }
    // A quartet left open means characters are missing; blanks are not in the count.
    if (inGroup != 0) return R::Fail(fmt::format("Base64: length {} is not a multiple of 4", count));
    return R::Ok(std::move(out));
}

std::string ZipAndEncode(std::string_view text) { return Base64Encode(GzipCompress(text, 9)); }

// maxBytes limits the unpacked text, not the Base64 input. A Base64 failure keeps its own message.
Result<std::string> DecodeAndUnzip(std::string_view packed, size_t maxBytes) {
    auto raw = Base64Decode(packed);
    if (!raw) return Result<std::string>::Fail(raw.error());
    return GzipDecompress(*raw, maxBytes);
}

}  // namespace engine::codec
