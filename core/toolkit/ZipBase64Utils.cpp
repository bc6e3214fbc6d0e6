/*
 * Passes text to and from the codec and cleans what comes back. Encoding hands the bytes over as
 * given, while decoding replaces ill-formed UTF-8, so text that was not valid UTF-8 returns
 * changed. One decoder reports failure as an empty optional, and the other builds on it and throws
 * instead.
 */
#include "core/toolkit/ZipBase64Utils.h"

#include "engine/services/Codec.h"

namespace Zelv::Utils {

namespace {

// Length of the well-formed UTF-8 sequence starting at s[i], or 0 when it is ill-formed; in that
// case `bad` is the length of its maximal ill-formed subpart (replaced by one U+FFFD).
size_t Utf8SequenceLength(std::string_view s, size_t i, size_t& bad) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    bad = 1;
    if (b0 < 0x80) return 1;
    size_t need;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) need = 1;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        // The narrowed ranges for the second byte reject overlong forms (after E0 and F0),
        // surrogates (after ED) and values above U+10FFFF (after F4).
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) return 0;
        const auto b = static_cast<unsigned char>(s[i + k]);
        const bool ok = k == 1 ? (b >= lo && b <= hi) : (b & 0xC0) == 0x80;
        if (!ok) return 0;
        // E2 82 41 fails at its third byte with bad at 2: the first two bytes become one U+FFFD
        // and 41 is read afresh.
        bad = k + 1;
    }
    return need + 1;
}

}  // namespace

std::string SanitizeUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        size_t bad = 1;
        const size_t n = Utf8SequenceLength(bytes, i, bad);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // bad is at least 1, so the loop moves forward even on ill-formed input.
            i += bad;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string ZipBase64Utils::ZipAndCodeString(std::string_view stringToEncrypt) {
    return engine::codec::ZipAndEncode(stringToEncrypt);
}

std::optional<std::string> ZipBase64Utils::TryDecodeAndUnzipString(std::string_view stringToDecrypt,
                                                                   std::string* error) {
    auto result = engine::codec::DecodeAndUnzip(stringToDecrypt);
    if (!result) {
        // The message is written only on failure, and a caller that does not want it may pass
        // null.
        if (error) *error = result.error();
        return std::nullopt;
    }
    return SanitizeUtf8(*result);
}

std::string ZipBase64Utils::DecodeAndUnzipString(std::string_view stringToDecrypt) {
    std::string error;
    auto text = TryDecodeAndUnzipString(stringToDecrypt, &error);
    if (!text) throw ZipBase64Error("ZipBase64Utils.DecodeAndUnzipString: " + error);
    return std::move(*text);
}

}  // namespace Zelv::Utils
