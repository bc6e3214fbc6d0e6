#pragma once
// The garage's drag hint uses the tutorial's hand pointer.
#include "progression/tutorial/TutorialPointersController.h"

namespace Zelv::Garage {
using Tutorial::TutorialPointersController;
}  // namespace Zelv::Garage
