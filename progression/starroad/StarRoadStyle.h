/*
 * Reads the star road's layout values from a JSON text resource and wraps the shared layout
 * helpers that make its text and picture nodes. Load parses the resource once into a Style, and
 * the getters then answer by key, giving the caller's default when the key is missing or holds
 * another kind of value. A layout can therefore be built with no content at all, on defaults
 * alone.
 */
#pragma once
// The star road's layout values (content UI/StarRoad) and the small pieces its layouts share.
#include "engine/base/Log.h"
#include "engine/content/TextResources.h"
#include "engine/kernel/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "ui/widgets/Layouts.h"

#include <nlohmann/json.hpp>

#include <string>

namespace Zelv::UI::StarRoadLayout {

using engine::GameObject;
using engine::Vector2;
namespace eui = engine::ui;
using LayoutKit::Img;
using LayoutKit::Label;
using LayoutKit::Node;

// Layout values by name, with the caller's default where the content has none.
struct Style {
    nlohmann::json j;
    float F(const char* k, float d) const { return j.contains(k) && j[k].is_number() ? j[k].get<float>() : d; }
    // Takes a JSON array of exactly two entries, so [120, 80] gives x 120 and y 80, while an array
    // of three gives the default.
    Vector2 V(const char* k, Vector2 d) const {
        if (!j.contains(k) || !j[k].is_array() || j[k].size() != 2) return d;
        return {j[k][0].get<float>(), j[k][1].get<float>()};
    }
    std::string S(const char* k, const char* d) const { return j.contains(k) && j[k].is_string() ? j[k].get<std::string>() : d; }
    // The text is '#' and eight hex digits, red first and alpha last: "#FF8000FF" gives 1, 128/255
    // (about 0.5), 0 and 1. The six-digit form without alpha has length 7 and gives the default.
    eui::ColorF C(const char* k, eui::ColorF d) const {
        std::string s = S(k, "");
        if (s.size() != 9 || s[0] != '#') return d;
        unsigned v = std::stoul(s.substr(1), nullptr, 16);
        return {((v >> 24) & 255) / 255.f, ((v >> 16) & 255) / 255.f, ((v >> 8) & 255) / 255.f, (v & 255) / 255.f};
    }
    static Style Load() {
        Style s;
        if (auto text = engine::content::LoadTextResource("UI/StarRoad")) {
            try {
                s.j = nlohmann::json::parse(*text);
            } catch (const std::exception& e) {
                engine::log::Errorf("StarRoad layout: {}; the defaults are used", e.what());
            }
        }
        // A missing resource, a failed parse or a root that is not an object ends here as an empty
        // object, so each getter falls back to its default.
        if (!s.j.is_object()) s.j = nlohmann::json::object();
        return s;
    }
};


inline eui::Text* Text(GameObject* parent, const std::string& name, Vector2 pos, Vector2 size, float fontSize,
                eui::TextAnchor align = eui::TextAnchor::MiddleCenter) {
    return Label(Node(parent, name, pos, size), fontSize, align);
}
inline eui::Image* Picture(GameObject* parent, const std::string& name, Vector2 pos, Vector2 size, const std::string& sprite) {
    auto* i = Img(Node(parent, name, pos, size), sprite, eui::ImageType::Simple, false);
    i->preserveAspect = true;
    return i;
}


}  // namespace Zelv::UI::StarRoadLayout
