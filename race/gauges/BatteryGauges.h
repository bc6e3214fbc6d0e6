#pragma once
// The segmented energy gauges (the cells, the gauge logic and the rover's own gauge live with the
// rover's parts, whose battery templates carry them); the race world registers them with its own
// effects.
#include "rover/race/BatteryGauges.h"

namespace Zelv {

// The gauges' cells, the rover gauge and the floating damage numbers.
void RegisterGaugeComponents();

}  // namespace Zelv
