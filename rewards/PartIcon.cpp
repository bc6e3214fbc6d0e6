#include "rewards/PartIcon.h"

#include <algorithm>

namespace Zelv::UI {

std::string PartIconSprite(const Data::RoverPartDataItem& part) {
    // A sprite is "<Sheet>/<name>"; the catalogue's icons are asset paths of the original art.
    const auto& icon = part.IconModelElement;
    if (!icon.empty() && std::count(icon.begin(), icon.end(), '/') == 1 && icon.find('.') == std::string::npos) return icon;
    return "Parts/" + part.ID();
}

}  // namespace Zelv::UI
