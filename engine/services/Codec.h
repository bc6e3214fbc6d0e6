#pragma once
// Byte codecs: gzip (one RFC 1952 member, zlib) and standard Base64 (RFC 4648 alphabet, padded,
// no line breaks), and the packed-text form built from both (Base64 of the gzip of the text;
// its first characters are always "H4sI", the Base64 of the gzip magic 1F 8B 08).
//
// Decoding never throws and never crashes on bad input: it answers a Result with the reason.
// Decompression stops at a size bound so that a small hostile input cannot exhaust memory.
#include "engine/services/Result.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::codec {

// Generous bound for anything the game unpacks (replays, tables): 64 MiB.
inline constexpr size_t kDefaultMaxDecompressedBytes = size_t{64} << 20;

// One gzip member at the given zlib level (9 = best compression), header with no name and time 0.
std::string GzipCompress(std::string_view bytes, int level = 9);

// Inflates a gzip stream (concatenated members are joined, as gzip does). Fails on a missing or
// damaged header, corrupt data, a bad checksum or length, a truncated stream, bytes after the last
// member, or output above maxBytes.
Result<std::string> GzipDecompress(std::string_view gzip, size_t maxBytes = kDefaultMaxDecompressedBytes);

std::string Base64Encode(std::string_view bytes);

// Strict standard Base64: the alphabet A-Z a-z 0-9 + /, length a multiple of 4 and '=' padding only at
// the end. Blanks (space, tab, CR, LF) between characters are skipped, as the platform decoder does.
Result<std::string> Base64Decode(std::string_view text);

// Base64(gzip(text)) and the reverse.
std::string ZipAndEncode(std::string_view text);
Result<std::string> DecodeAndUnzip(std::string_view packed, size_t maxBytes = kDefaultMaxDecompressedBytes);

}  // namespace engine::codec
