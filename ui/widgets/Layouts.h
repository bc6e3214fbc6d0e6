#pragma once
// Default layouts of the widgets: the top bar with its currency row and a currency slot come from
// the content (the addresses below); the card progress bar and the accrual particles are built by
// code. The golden images, the benchmark and screens without their own layout use them.
#include "ui/widgets/CardSlider.h"
#include "ui/widgets/Particles.h"
#include "ui/widgets/Widgets.h"

namespace Zelv::UI {

// Pieces of the layouts built by code.
namespace LayoutKit {
// A child rect with both anchors at `anchor`, its pivot at pos from them, of that size.
engine::GameObject* Node(engine::GameObject* parent, const std::string& name, engine::Vector2 pos, engine::Vector2 size,
                         engine::Vector2 anchor = {0.5f, 0.5f});
// An image of the sprite drawn as `type`; without raycast it lets taps through.
engine::ui::Image* Img(engine::GameObject* o, const std::string& sprite,
                       engine::ui::ImageType type = engine::ui::ImageType::Simple, bool raycast = true);
// A one-line label with tabular digits that lets taps through; `outline` gives it the dark outline
// of the game's light texts.
engine::ui::Text* Label(engine::GameObject* o, float size, engine::ui::TextAnchor align = engine::ui::TextAnchor::MiddleCenter,
                        bool outline = true);
}  // namespace LayoutKit

inline constexpr const char* kTopBarLayout = "Assets/UI/TopBar.prefab";
inline constexpr const char* kCurrencySlotLayout = "Assets/UI/CurrencySlot.prefab";

// A 200x60 slot: pill background, icon on the left, counting label, add button on the right, a
// tip anchor below. Null (logged) when the layout cannot be loaded.
CurrencySlot* BuildCurrencySlot(engine::GameObject* parent, const std::string& name = "CurrencySlot");

// The bar across the top of its parent (84 high): back and star-road buttons on the left, the
// title in the middle, the currency row (one pre-built slot) anchored at the right.
CurrencyTopPanel* BuildTopBar(engine::GameObject* parent);

class UIManager;

// Puts the top bar in the manager's interface in place of its bare panel: in the same safe-area
// container, which is moved above the windows, with the state the bare panel held, invisible until
// the flow shows it. Returns the bar
// (null, logged, when the layout cannot be built; the bare panel then stays).
CurrencyTopPanel* InstallTopBar(UIManager* manager);

// A 420x48 bar with its card icon, text, running shine, header and arrow.
CardSliderAnimationUI* BuildCardSlider(engine::GameObject* parent, const std::string& name = "CardSlider");

// Coins (or another icon) sprayed from the centre of the parent and flown to the target.
AccrualParticlesControllerUI* BuildAccrualParticles(engine::GameObject* parent, engine::Transform* target,
                                                    const std::string& sprite = "Currencies/coins");

}  // namespace Zelv::UI
