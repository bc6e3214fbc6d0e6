/*
 * Registers the gauge components and the damage-number component in one call.
 */
#include "race/gauges/BatteryGauges.h"
#include "race/gauges/DamageText.h"

namespace Zelv {

void RegisterGaugeComponents() {
    RegisterBatteryGaugeComponents();
    RegisterDamageText();
}

}  // namespace Zelv
