#pragma once
// Text packed as Base64 of the gzip of its UTF-8 bytes (the stored replay uses this form).
// Despite the parameter names nothing is enciphered.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Zelv::Utils {

// A packed text that is not valid Base64 or not a gzip stream.
class ZipBase64Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ZipBase64Utils {
public:
    // UTF-8 -> one gzip member at level 9 -> standard Base64 with padding, no line breaks.
    // The result always begins with "H4sI".
    static std::string ZipAndCodeString(std::string_view stringToEncrypt);
    // The reverse. Byte sequences that are not UTF-8 are read as U+FFFD. Throws ZipBase64Error
    // with the reason on bad input; nothing is allocated beyond a fixed bound.
    static std::string DecodeAndUnzipString(std::string_view stringToDecrypt);
    // The same without throwing: nullopt on bad input, with the reason in `error` when given.
    static std::optional<std::string> TryDecodeAndUnzipString(std::string_view stringToDecrypt,
                                                              std::string* error = nullptr);
};

// Replaces every ill-formed UTF-8 sequence with U+FFFD, as a UTF-8 decoder reading the whole
// stream does.
std::string SanitizeUtf8(std::string_view bytes);

}  // namespace Zelv::Utils
