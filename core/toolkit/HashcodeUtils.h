/*
 * Folds two to eight integer hashes into one and compares two maps entry by entry. The wider hash
 * overloads only nest calls to the two-argument step, so both the order and the grouping of
 * arguments shape the result. The map comparisons all lead to one pointer-based template, which is
 * where absent maps and the value comparer are handled.
 */
#pragma once
// Hash combination in 32-bit wrapping arithmetic ((h1 × 33) XOR h2) and dictionary equality.
#include <cstdint>
#include <functional>
#include <type_traits>

namespace Zelv::Utils {

class HashcodeUtils {
public:
    static constexpr int CombineHashCodes(int h1, int h2) {
        // Unsigned arithmetic wraps, whereas an overflowing signed product would be undefined.
        // Order counts: (1, 2) gives 33 ^ 2 = 35, but (2, 1) gives 66 ^ 1 = 67.
        return static_cast<int>((static_cast<std::uint32_t>(h1) * 33u) ^ static_cast<std::uint32_t>(h2));
    }
    static constexpr int CombineHashCodes(int h1, int h2, int h3) {
        return CombineHashCodes(CombineHashCodes(h1, h2), h3);
    }
    static constexpr int CombineHashCodes(int h1, int h2, int h3, int h4) {
        // The two pairs are hashed separately and then joined, which differs from folding left to
        // right: (1, 2, 3, 4) gives 1252 here, a left fold 38020. Regrouping changes every result.
        return CombineHashCodes(CombineHashCodes(h1, h2), CombineHashCodes(h3, h4));
    }
    static constexpr int CombineHashCodes(int h1, int h2, int h3, int h4, int h5) {
        return CombineHashCodes(CombineHashCodes(h1, h2, h3, h4), h5);
    }
    static constexpr int CombineHashCodes(int h1, int h2, int h3, int h4, int h5, int h6) {
        return CombineHashCodes(CombineHashCodes(h1, h2, h3, h4), CombineHashCodes(h5, h6));
    }
    static constexpr int CombineHashCodes(int h1, int h2, int h3, int h4, int h5, int h6, int h7) {
        return CombineHashCodes(CombineHashCodes(h1, h2, h3, h4), CombineHashCodes(h5, h6, h7));
    }
    static constexpr int CombineHashCodes(int h1, int h2, int h3, int h4, int h5, int h6, int h7, int h8) {
        return CombineHashCodes(CombineHashCodes(h1, h2, h3, h4), CombineHashCodes(h5, h6, h7, h8));
    }
};

class DictionaryExtensions {
public:
    // True when both are the same object; false when only one is absent or the counts differ;
    // otherwise true exactly when every key of `first` is in `second` with an equal value.
    template <typename Map, typename Equal>
    static bool DictionaryEqual(const Map* first, const Map* second, Equal valueComparer) {
        if (first == second) return true;
        if (!first || !second) return false;
        // Map keys are unique, so with equal counts one walk over `first` is enough: `second` has
        // no room for an extra key.
        if (first->size() != second->size()) return false;
        for (const auto& [key, value] : *first) {
            auto it = second->find(key);
            if (it == second->end()) return false;
            if (!valueComparer(value, it->second)) return false;
        }
        return true;
    }
    template <typename Map>
    static bool DictionaryEqual(const Map* first, const Map* second) {
        return DictionaryEqual(first, second, std::equal_to<>{});
    }
    // Without the constraint, two non-const map pointers would match this overload better than the
    // pointer one and be compared as if the pointers were maps.
    template <typename Map>
        requires(!std::is_pointer_v<Map>)
    static bool DictionaryEqual(const Map& first, const Map& second) {
        return DictionaryEqual(&first, &second);
    }
};

}  // namespace Zelv::Utils
