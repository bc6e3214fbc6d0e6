/*
 * Loads the sprite catalogue from JSON and answers lookups by currency, chest, rarity, biome and
 * part property. One table ties each JSON key to a member, and both Read and AllSpriteNames walk
 * it, so parsing and listing cover the same fields. Default() fills a single cached catalogue on
 * first use and hands out a reference to it. Most lookups return references to the catalogue's own
 * strings, or to a shared empty string when nothing fits, so a result must not be kept beyond the
 * catalogue's life.
 */
#include "ui/SpriteHelperUI.h"

#include "core/toolkit/Presets.h"
#include "engine/base/JsonDocument.h"
#include "engine/base/Log.h"
#include "engine/content/Catalogue.h"
#include "engine/kernel/Fields.h"
#include "engine/render/Sprite.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace Zelv::UI {

namespace {

// The lookups return by reference, so "no sprite" needs a string that outlives the call.
const std::string kNone;

// One catalogue field: its JSON key, a reader that stores the decoded value, and a collector of
// sprite names. The collector stays empty for fields that hold no strings, such as colours, and
// must be tested before it is called.
struct FieldEntry {
    const char* name;
    std::function<bool(SpriteHelperUI&, const nlohmann::json&, engine::FieldReader&)> read;
    std::function<void(const SpriteHelperUI&, std::vector<std::string>&)> sprites;
};

// Builds the entry for a member of any type FieldCodec can read. The value is decoded into a
// temporary first, so a failed read leaves the member untouched.
template <typename T>
FieldEntry Entry(const char* name, T SpriteHelperUI::*member) {
    FieldEntry e{name, [member](SpriteHelperUI& s, const nlohmann::json& j, engine::FieldReader& r) {
                     T value{};
                     if (!engine::FieldCodec<T>::Read(value, j, r)) return false;
                     s.*member = std::move(value);
                     return true;
                 },
                 {}};
    // Chosen at compile time by the member's type: a string gives one name, a list of strings
    // gives all of its names, and other types get no collector.
    if constexpr (std::is_same_v<T, std::string>)
        e.sprites = [member](const SpriteHelperUI& s, std::vector<std::string>& out) { out.push_back(s.*member); };
    else if constexpr (std::is_same_v<T, std::vector<std::string>>)
        e.sprites = [member](const SpriteHelperUI& s, std::vector<std::string>& out) {
            out.insert(out.end(), (s.*member).begin(), (s.*member).end());
        };
    return e;
}

// The table is built on the first call and then reused. A new catalogue member needs a row here;
// without it Read rejects its key as unknown and AllSpriteNames leaves its sprites out.
const std::vector<FieldEntry>& Table() {
    using S = SpriteHelperUI;
    static const std::vector<FieldEntry> table = {
        Entry("AllCategories", &S::AllCategories),
        Entry("AllSprites", &S::AllSprites),
        Entry("CoinsColor", &S::CoinsColor),
        Entry("CrystalsColor", &S::CrystalsColor),
        Entry("KeyCardColor", &S::KeyCardColor),
        Entry("DefaultSpriteCoin", &S::DefaultSpriteCoin),
        Entry("DefaultSpriteCrystal", &S::DefaultSpriteCrystal),
        Entry("DefaultSpriteKeycard", &S::DefaultSpriteKeycard),
        Entry("_smallChestSprite", &S::_smallChestSprite),
        Entry("_mediumChestSprite", &S::_mediumChestSprite),
        Entry("_bigChestSprite", &S::_bigChestSprite),
        Entry("_packChestSprite", &S::_packChestSprite),
        Entry("_smallChestIconSprite", &S::_smallChestIconSprite),
        Entry("_mediumChestIconSprite", &S::_mediumChestIconSprite),
        Entry("_bigChestIconSprite", &S::_bigChestIconSprite),
        Entry("_rewardCoins", &S::_rewardCoins),
        Entry("_rewardCrystals", &S::_rewardCrystals),
        Entry("_rewardKeycards", &S::_rewardKeycards),
        Entry("_rewardSkin", &S::_rewardSkin),
        Entry("_rewardSmallPackCoins", &S::_rewardSmallPackCoins),
        Entry("_rewardSmallPackCrystals", &S::_rewardSmallPackCrystals),
        Entry("_rewardSmallPackKeycards", &S::_rewardSmallPackKeycards),
        Entry("_partRarityBorder", &S::_partRarityBorder),
        Entry("_partRarityColor", &S::_partRarityColor),
        Entry("_biomeTerraSprite", &S::_biomeTerraSprite),
        Entry("_biomeSandSprite", &S::_biomeSandSprite),
        Entry("_biomeSnowSprite", &S::_biomeSnowSprite),
        Entry("_biomeCaveSprite", &S::_biomeCaveSprite),
        Entry("_biomeAquaSprite", &S::_biomeAquaSprite),
        Entry("_biomeAcidSprite", &S::_biomeAcidSprite),
        Entry("_coinsIcon", &S::_coinsIcon),
        Entry("_crystalsIcon", &S::_crystalsIcon),
        Entry("_keycardsIcon", &S::_keycardsIcon),
        Entry("_starsIcon", &S::_starsIcon),
        Entry("_halloweenCandyIcon", &S::_halloweenCandyIcon),
        Entry("_xmasBellIcon", &S::_xmasBellIcon),
        Entry("_connectionMarkSprite", &S::_connectionMarkSprite),
        Entry("_sliderCardCommon", &S::_sliderCardCommon),
        Entry("_sliderCardRare", &S::_sliderCardRare),
        Entry("_sliderCardEpic", &S::_sliderCardEpic),
        Entry("_redFlag", &S::_redFlag),
        Entry("_greenFlag", &S::_greenFlag),
    };
    return table;
}

// The one slot shared by Default() and ResetDefault(); null means nothing has been loaded yet.
std::unique_ptr<SpriteHelperUI>& Cached() {
    static std::unique_ptr<SpriteHelperUI> cached;
    return cached;
}

}  // namespace

// Fills a copy and moves it over this object only after every check has passed. As the copy starts
// from the current values, a key absent from the JSON keeps what the object already held. The
// error text is written only on failure, and Default() relies on that when it tests for an empty
// string.
bool SpriteHelperUI::Read(const nlohmann::json& j, std::string& error) {
    // The comma expression sets the error and then returns false; the other failures below use the
    // same form.
    if (!j.is_object()) return error = "the catalogue is not an object", false;
    SpriteHelperUI read = *this;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldEntry* entry = nullptr;
        for (const auto& e : Table())
            if (it.key() == e.name) entry = &e;
        if (!entry) return error = "unknown field \"" + it.key() + "\"", false;
        engine::FieldReader r;
        if (!entry->read(read, it.value(), r))
            return error = "field \"" + it.key() + "\": " + (r.error.empty() ? "bad value" : r.error), false;
    }
    // Checked after the loop, since each list arrives under its own key. JSON that sets just one
    // of them fails unless the lengths still match.
    if (read.AllCategories.size() != read.AllSprites.size())
        return error = "AllCategories and AllSprites differ in length", false;
    *this = std::move(read);
    return true;
}

// Loads on the first call and returns the cached object afterwards. The reference stays valid
// until ResetDefault() destroys that object.
const SpriteHelperUI& SpriteHelperUI::Default() {
    auto& cached = Cached();
    if (cached) return *cached;
    // The empty catalogue is cached before the content is read, so a failure is logged once and
    // later calls return the empty one without another try.
    cached = std::make_unique<SpriteHelperUI>();
    auto text = engine::content::LoadAddressedText(Address);
    if (!text) {
        engine::log::Errorf("Sprite catalogue \"{}\" cannot be read", Address);
        return *cached;
    }
    std::string why;
    auto j = engine::json::ParseDocument(*text, &why);
    std::string error;
    // A syntax error shows up as a discarded value, with the parser's reason in why; only parsed
    // JSON goes on to Read.
    if (j.is_discarded()) error = "not JSON (" + why + ")";
    else cached->Read(j, error);
    if (!error.empty()) engine::log::Errorf("Sprite catalogue \"{}\": {}", Address, error);
    return *cached;
}

void SpriteHelperUI::ResetDefault() { Cached().reset(); }

const std::string& SpriteHelperUI::GetSpriteByAttribute(Data::RoverPartProperties property) const {
    // The first match wins, so a property listed twice gives the earlier sprite. Both sizes are
    // tested because the lists are public and can be filled without going through Read.
    for (size_t i = 0; i < AllCategories.size() && i < AllSprites.size(); ++i)
        if (AllCategories[i] == property) return AllSprites[i];
    return kNone;
}

SpriteHelperUI::ColorF SpriteHelperUI::GetCurrencyColor(CurrencyTypes type) const {
    switch (type) {
    case CurrencyTypes::COINS: return CoinsColor;
    case CurrencyTypes::CRYSTALS: return CrystalsColor;
    case CurrencyTypes::KEYCARDS: return KeyCardColor;
    // Currencies without a colour of their own get opaque white, which leaves a tinted image
    // unchanged.
    default: return {1, 1, 1, 1};
    }
}

const std::string& SpriteHelperUI::GetDefaultSprite(CurrencyTypes type) const {
    switch (type) {
    case CurrencyTypes::COINS: return DefaultSpriteCoin;
    case CurrencyTypes::CRYSTALS: return DefaultSpriteCrystal;
    case CurrencyTypes::KEYCARDS: return DefaultSpriteKeycard;
    default: return kNone;
    }
}

const std::string& SpriteHelperUI::GetChestSpriteByValue(int chestType, bool icon) const {
    switch (chestType) {
    case 0: return icon ? _smallChestIconSprite : _smallChestSprite;
    case 1: return icon ? _mediumChestIconSprite : _mediumChestSprite;
    case 2: return icon ? _bigChestIconSprite : _bigChestSprite;
    // The pack has a chest sprite but no icon, so asking for its icon gives the empty name.
    case 3: return icon ? kNone : _packChestSprite;
    default: return kNone;
    }
}

const std::string& SpriteHelperUI::GetRewardSprite(CurrencyTypes type) const {
    switch (type) {
    case CurrencyTypes::COINS: return _rewardCoins;
    case CurrencyTypes::CRYSTALS: return _rewardCrystals;
    case CurrencyTypes::KEYCARDS: return _rewardKeycards;
    default: return kNone;
    }
}

const std::string& SpriteHelperUI::GetRewardSpriteSmallPack(CurrencyTypes type) const {
    switch (type) {
    case CurrencyTypes::COINS: return _rewardSmallPackCoins;
    case CurrencyTypes::CRYSTALS: return _rewardSmallPackCrystals;
    case CurrencyTypes::KEYCARDS: return _rewardSmallPackKeycards;
    default: return kNone;
    }
}

const std::string& SpriteHelperUI::GetCurrencySpriteMiniPack(CurrencyTypes type) const {
    switch (type) {
    case CurrencyTypes::COINS: return _rewardSmallPackCoins;
    case CurrencyTypes::CRYSTALS: return _rewardSmallPackCrystals;
    // Keycards use their plain currency icon here, unlike in GetRewardSpriteSmallPack; the other
    // two share the small pack sprites.
    case CurrencyTypes::KEYCARDS: return _keycardsIcon;
    default: return kNone;
    }
}

const std::string& SpriteHelperUI::GetPartRarityBorder(Data::RarityType rarity) const {
    // A negative value turns into a huge size_t, so the single comparison below rejects values
    // past either end of the list.
    auto i = static_cast<size_t>(rarity);
    return i < _partRarityBorder.size() ? _partRarityBorder[i] : kNone;
}

// Lists the same currencies as the switch in GetCurrencyImage; the two must change together, or a
// caller that asks here first can still meet the exception. True does not promise a sprite name,
// as the catalogue may have left it empty.
bool SpriteHelperUI::HasCurrencyImage(CurrencyTypes type) {
    switch (type) {
    case CurrencyTypes::COINS:
    case CurrencyTypes::CRYSTALS:
    case CurrencyTypes::KEYCARDS:
    case CurrencyTypes::HALLOWEEN_CANDY:
    case CurrencyTypes::XMAS_BELL:
    case CurrencyTypes::STARS: return true;
    default: return false;
    }
}

const std::string& SpriteHelperUI::GetCurrencyImage(CurrencyTypes type) const {
    switch (type) {
    case CurrencyTypes::COINS: return _coinsIcon;
    case CurrencyTypes::CRYSTALS: return _crystalsIcon;
    case CurrencyTypes::KEYCARDS: return _keycardsIcon;
    case CurrencyTypes::HALLOWEEN_CANDY: return _halloweenCandyIcon;
    case CurrencyTypes::XMAS_BELL: return _xmasBellIcon;
    case CurrencyTypes::STARS: return _starsIcon;
    default: throw std::out_of_range("currencyType");
    }
}

// The colour comes from the presets and not from the catalogue's _partRarityColor. Channels are
// divided by 255 to reach the 0 to 1 range, so 51 becomes 0.2.
SpriteHelperUI::ColorF SpriteHelperUI::GetRarityColor(Data::RarityType rarity) const {
    engine::Color c = Presets::ColorPresets::GetShadowColorByPartRarity(rarity);
    return {c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f};
}

std::string SpriteHelperUI::SpriteOfAsset(const std::string& address) {
    std::string name = address;
    // Keeps the last folder and the file name without its extension: "Assets/Art/Icons/coin.png"
    // becomes "Icons/coin". Only the last dot counts, so "a.b.png" gives "a.b". For a file
    // directly under Assets the second search finds no slash, npos + 1 wraps to 0 and the folder
    // is "Assets".
    if (name.starts_with("Assets/")) {
        const auto slash = name.rfind('/');
        const auto folder = name.rfind('/', slash - 1);
        std::string stem = name.substr(slash + 1);
        if (auto dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);
        name = name.substr(folder + 1, slash - folder - 1) + "/" + stem;
    }
    const auto slash = name.find('/');
    // The sheet is the part before the first slash, and it is checked before the sprite is looked
    // up. A name without a slash has no sheet and gives an empty result.
    if (slash == std::string::npos || !engine::render::Sprites::HasSheet(name.substr(0, slash))) return {};
    return engine::render::Sprites::Get(name) ? name : std::string();
}

const std::string& SpriteHelperUI::GetBiomeIconImage(Data::BiomeType biome) const {
    switch (biome) {
    case Data::BiomeType::Sand: return _biomeSandSprite;
    case Data::BiomeType::Ice: return _biomeSnowSprite;
    case Data::BiomeType::Cave: return _biomeCaveSprite;
    case Data::BiomeType::Aqua: return _biomeAquaSprite;
    // Acid falls back to the terra icon when the catalogue gives it no sprite; biomes not listed
    // here use the terra icon too.
    case Data::BiomeType::Acid: return _biomeAcidSprite.empty() ? _biomeTerraSprite : _biomeAcidSprite;
    default: return _biomeTerraSprite;
    }
}

const std::string& SpriteHelperUI::GetSpriteSliderCardRarity(Data::RarityType rarity) const {
    switch (rarity) {
    case Data::RarityType::Epic: return _sliderCardEpic;
    case Data::RarityType::Rare: return _sliderCardRare;
    // Any rarity other than Epic and Rare gets the common card.
    default: return _sliderCardCommon;
    }
}

// Collects names in table order through the entries that have a collector. Nothing is filtered, so
// unset fields add empty strings and a sprite used by two fields appears twice.
std::vector<std::string> SpriteHelperUI::AllSpriteNames() const {
    std::vector<std::string> out;
    for (const auto& e : Table())
        if (e.sprites) e.sprites(*this, out);
    return out;
}

}  // namespace Zelv::UI
