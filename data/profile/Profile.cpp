/*
 * Turns profile and reward records into JSON text and back through json_map, and finds a mission's
 * best time.
 */
#include "data/profile/Profile.h"

#include <algorithm>

namespace Zelv::Backend {

int32_t SubclassMissionProgress::GetBestTime() const {
    if (!best_times || best_times->empty()) return INT32_MAX;
    return *std::min_element(best_times->begin(), best_times->end());
}

std::string ToJson(const Profile& p) {
    std::string out;
    // An initial capacity to spare regrowth while writing, not a limit on the text's length.
    out.reserve(4096);
    json_map::Writer w(out);
    json_map::WriteValue(w, p);
    return out;
}

Profile ProfileFromJson(std::string_view text) { return json_map::FromJson<Profile>(text); }

std::string ToJson(const Reward& r) { return json_map::ToJson(r); }

Reward RewardFromJson(std::string_view text) { return json_map::FromJson<Reward>(text); }

}  // namespace Zelv::Backend
