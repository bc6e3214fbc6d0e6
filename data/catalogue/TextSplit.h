#pragma once
// Splitting and trimming of the reward and config texts. Pieces are views into the input.
#include <cctype>
#include <string_view>
#include <vector>

namespace Zelv::Data::Text {

// The pieces between separators, in order; empty pieces are kept unless dropEmpty.
inline std::vector<std::string_view> Split(std::string_view s, char sep, bool dropEmpty = false) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        size_t pos = s.find(sep, start);
        auto piece = s.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start);
        if (!dropEmpty || !piece.empty()) out.push_back(piece);
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    return out;
}

inline std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

}  // namespace Zelv::Data::Text
