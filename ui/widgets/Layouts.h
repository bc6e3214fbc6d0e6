#pragma once
// Default layouts of the widgets built by code (the top bar with its currency row, a currency
// slot, the card progress bar): what the golden images, the benchmark and screens without their
// own layout use.
#include "ui/widgets/CardSlider.h"
#include "ui/widgets/Particles.h"
#include "ui/widgets/Widgets.h"

namespace Zelv::UI {

// A 200x60 slot: pill background, icon on the left, counting label, add button on the right, a
// tip anchor above.
CurrencySlot* BuildCurrencySlot(engine::GameObject* parent, const std::string& name = "CurrencySlot");

// The bar across the top of its parent (100 high): back and star-road buttons on the left, the
// title in the middle, the currency row (one pre-built slot) anchored at the right.
CurrencyTopPanel* BuildTopBar(engine::GameObject* parent);

// A 420x48 bar with its card icon, text, running shine, header and arrow.
CardSliderAnimationUI* BuildCardSlider(engine::GameObject* parent, const std::string& name = "CardSlider");

// Coins (or another icon) sprayed from the centre of the parent and flown to the target.
AccrualParticlesControllerUI* BuildAccrualParticles(engine::GameObject* parent, engine::Transform* target,
                                                    const std::string& sprite = "Currencies/coins");

}  // namespace Zelv::UI
