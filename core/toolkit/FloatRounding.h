#pragma once
// Stored numbers as integer hundredths: saved positions, mileages, replay samples and track
// pointers are written with ToIntFromFloat (times 100 in single precision, ties to even) and read
// back with ToFloatFromInt.
#include "engine/kernel/Math.h"

#include <string_view>
#include <vector>

namespace Zelv::Utils {

class FloatRounding {
public:
    static constexpr int FLOAT_ACCURACY = 100;

    // input × 100 in single precision, rounded to the nearest integer with ties to even
    // (0.125 -> 12, 0.145 -> 14, 2.675 -> 268, -0.125 -> -12). Products beyond the integer range
    // are held at its ends; NaN gives 0.
    static int ToIntFromFloat(float input);
    static float ToFloatFromInt(int input);
    // The text read as a number (invariant form), divided by 100; a text that does not read logs
    // "FloatRounding not converted: " + text and gives 0.
    static float ToFloatFromIntStr(std::string_view input);

    // Saved positions: anything with integer fields `x` and `y` in hundredths.
    template <typename SubPosition>
    static engine::Vector3 ToV3FromSubPosition(const SubPosition& subPos) {
        return {ToFloatFromInt(subPos.x), ToFloatFromInt(subPos.y), 0.f};
    }
    template <typename SubPosition>
    static std::vector<engine::Vector3> ToV3ListFromSubPosition(const std::vector<SubPosition>* lstSubPos) {
        std::vector<engine::Vector3> out;
        if (!lstSubPos) return out;
        out.reserve(lstSubPos->size());
        for (const auto& p : *lstSubPos) out.push_back(ToV3FromSubPosition(p));
        return out;
    }
    template <typename SubPosition>
    static std::vector<engine::Vector3> ToV3ListFromSubPosition(const std::vector<SubPosition>& lstSubPos) {
        return ToV3ListFromSubPosition(&lstSubPos);
    }
    // A new saved position from a vector (z dropped): ToSubclassPositionFromV3<SubclassPosition>(v).
    template <typename SubPosition>
    static SubPosition ToSubclassPositionFromV3(const engine::Vector3& v) {
        SubPosition p{};
        p.x = ToIntFromFloat(v.x);
        p.y = ToIntFromFloat(v.y);
        return p;
    }
};

}  // namespace Zelv::Utils
