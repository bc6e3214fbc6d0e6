/*
 * Computes SHA-256 digests, and builds HMAC and PBKDF2 on top of them. Update cuts its input into
 * 64-byte blocks, Block mixes each into the eight state words, and Finish adds the padding and
 * reads the state out. A Sha256 is a plain value, so a half-fed one can be copied: HmacKey absorbs
 * the key once and starts each MAC from copies of that state.
 */
#include "engine/base/Sha256.h"

#include <algorithm>
#include <cstring>

namespace engine::crypto {
namespace {

constexpr std::array<uint32_t, 64> kK = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// `n` must lie between 1 and 31: at 0 the left shift would be by 32, which is undefined for a
// 32-bit value.
constexpr uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

}  // namespace

Sha256::Sha256()
    : _h{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::Block(const uint8_t* p) {
    uint32_t w[64];
    // Words are read big-endian whatever the machine's order: bytes 61 62 63 80 give 0x61626380.
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t{p[4 * i]} << 24) | (uint32_t{p[4 * i + 1]} << 16) | (uint32_t{p[4 * i + 2]} << 8) | p[4 * i + 3];
    // Each further word comes from four earlier ones: w[16] takes w[0], w[1], w[9] and w[14].
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = _h[0], b = _h[1], c = _h[2], d = _h[3], e = _h[4], f = _h[5], g = _h[6], h = _h[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t S1 = Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25);
        const uint32_t ch = (e & f) ^ (~e & g);
        const uint32_t t1 = h + S1 + ch + kK[i] + w[i];
        const uint32_t S0 = Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22);
        const uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
        const uint32_t t2 = S0 + maj;
        // The shift runs from `h` back to `a`, so each variable takes its neighbour's old value
        // before that is overwritten.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Added, not assigned, so each block's result depends on the blocks before it; the sums wrap
    // modulo 2^32 by design.
    _h[0] += a;
    _h[1] += b;
    _h[2] += c;
    _h[3] += d;
    _h[4] += e;
    _h[5] += f;
    _h[6] += g;
    _h[7] += h;
}

void Sha256::Update(std::string_view bytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t n = bytes.size();
    _totalBytes += n;
    // Between calls _bufLen stays below 64. Held bytes must be completed first to keep the input
    // in order: with 60 held and 100 given, 4 fill the buffer, 64 are hashed straight from the
    // input and 32 are kept.
    if (_bufLen > 0) {
        const size_t take = std::min(n, 64 - _bufLen);
        std::memcpy(_buf.data() + _bufLen, p, take);
        _bufLen += take;
        p += take;
        n -= take;
        if (_bufLen < 64) return;
        Block(_buf.data());
        _bufLen = 0;
    }
    for (; n >= 64; p += 64, n -= 64) Block(p);
    if (n > 0) {
        std::memcpy(_buf.data(), p, n);
        _bufLen = n;
    }
}

Digest Sha256::Finish() {
    // Taken before the padding passes through Update, which would add the padding to _totalBytes.
    const uint64_t bits = _totalBytes * 8;
    uint8_t pad[72] = {0x80};
    // The padding must end 8 bytes short of a block, leaving room for the length. After "abc", 3
    // bytes are held, and 53 of padding plus 8 make 64. With 60 held the length no longer fits, so
    // 60 of padding run into a second block, 128 bytes in all.
    const size_t padLen = (_bufLen < 56) ? 56 - _bufLen : 120 - _bufLen;
    uint8_t len[8];
    for (int i = 0; i < 8; ++i) len[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    Update(std::string_view(reinterpret_cast<const char*>(pad), padLen));
    Update(std::string_view(reinterpret_cast<const char*>(len), 8));
    Digest d;
    for (int i = 0; i < 8; ++i) {
        d[4 * i] = static_cast<uint8_t>(_h[i] >> 24);
        d[4 * i + 1] = static_cast<uint8_t>(_h[i] >> 16);
        d[4 * i + 2] = static_cast<uint8_t>(_h[i] >> 8);
        d[4 * i + 3] = static_cast<uint8_t>(_h[i]);
    }
    return d;
}

Digest Sha256Of(std::string_view bytes) {
    Sha256 s;
    s.Update(bytes);
    return s.Finish();
}

namespace {
std::string_view View(const Digest& d) { return {reinterpret_cast<const char*>(d.data()), d.size()}; }

// Keyed state after the inner and outer pads, so PBKDF2 does not rehash the key every round.
struct HmacKey {
    Sha256 inner, outer;
    explicit HmacKey(std::string_view key) {
        uint8_t block[64] = {};
        // A key over 64 bytes is replaced by its 32-byte digest; a shorter one is filled up with
        // zeros.
        if (key.size() > 64) {
            const Digest k = Sha256Of(key);
            std::memcpy(block, k.data(), k.size());
        } else {
            std::memcpy(block, key.data(), key.size());
        }
        uint8_t ipad[64], opad[64];
        for (int i = 0; i < 64; ++i) {
            ipad[i] = block[i] ^ 0x36;
            opad[i] = block[i] ^ 0x5c;
        }
        inner.Update(std::string_view(reinterpret_cast<const char*>(ipad), 64));
        outer.Update(std::string_view(reinterpret_cast<const char*>(opad), 64));
    }
    Digest Mac(std::string_view message) const {
        // Finish spends the object it is called on, so the keyed states are copied and stay ready
        // for the next message.
        Sha256 i = inner;
        i.Update(message);
        const Digest ih = i.Finish();
        Sha256 o = outer;
        o.Update(View(ih));
        return o.Finish();
    }
};
}  // namespace

Digest HmacSha256(std::string_view key, std::string_view message) { return HmacKey(key).Mac(message); }

Digest Pbkdf2Sha256(std::string_view password, std::string_view salt, uint32_t iterations) {
    const HmacKey key(password);
    std::string first(salt);
    // The length 4 is given because a string built from the literal alone would stop at its first
    // zero byte.
    first += std::string("\0\0\0\1", 4);  // block index 1, big-endian
    Digest u = key.Mac(first);
    Digest t = u;
    // The first MAC is already in `t`, so counting starts at 1: three iterations XOR three MACs
    // together.
    for (uint32_t i = 1; i < iterations; ++i) {
        u = key.Mac(View(u));
        for (size_t j = 0; j < t.size(); ++j) t[j] ^= u[j];
    }
    return t;
}

std::string ToHex(const Digest& d) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    s.reserve(64);
    for (uint8_t b : d) {
        s.push_back(kHex[b >> 4]);
        s.push_back(kHex[b & 15]);
    }
    return s;
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // A differing bit stays set in `diff` to the end, wherever it occurs.
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace engine::crypto
