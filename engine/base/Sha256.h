#pragma once
// SHA-256 (FIPS 180-4), HMAC-SHA256 (RFC 2104) and PBKDF2-HMAC-SHA256 (RFC 8018), for checking
// developer secrets against salted one-way hashes held in the settings, and for checking
// downloaded content against the catalogue.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::crypto {

using Digest = std::array<uint8_t, 32>;

class Sha256 {
public:
    Sha256();
    void Update(std::string_view bytes);
    Digest Finish();  // the object is spent afterwards

private:
    void Block(const uint8_t* p);
    std::array<uint32_t, 8> _h;
    std::array<uint8_t, 64> _buf{};
    size_t _bufLen = 0;
    uint64_t _totalBytes = 0;
};

Digest Sha256Of(std::string_view bytes);
Digest HmacSha256(std::string_view key, std::string_view message);
// One 32-byte block of PBKDF2 output (dkLen = 32).
Digest Pbkdf2Sha256(std::string_view password, std::string_view salt, uint32_t iterations);

std::string ToHex(const Digest& d);  // lower case
inline std::string Sha256Hex(std::string_view bytes) { return ToHex(Sha256Of(bytes)); }
// Compares two texts without an early exit on the first difference (length is not hidden).
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace engine::crypto
