#pragma once
// SHA-256 (FIPS 180-4), used to check downloaded content against the catalogue.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::content {

class Sha256 {
public:
    Sha256();
    void Update(std::string_view data);
    std::array<std::uint8_t, 32> Finish();

private:
    void Block(const std::uint8_t* p);
    std::uint32_t _h[8];
    std::uint8_t _buffer[64];
    std::uint64_t _length = 0;  // bytes
    size_t _used = 0;
};

// Lower-case hex digest.
std::string Sha256Hex(std::string_view data);

}  // namespace engine::content
