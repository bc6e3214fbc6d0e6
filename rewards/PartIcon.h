#pragma once
// The sprite of a part's icon: the catalogue's icon when it is a sprite name, otherwise the part's own
// picture of the parts sheet ("Parts/<id>"), as the garage shows it.
#include "data/catalogue/RoverPartsManager.h"

#include <string>

namespace Zelv::UI {

std::string PartIconSprite(const Data::RoverPartDataItem& part);

}  // namespace Zelv::UI
