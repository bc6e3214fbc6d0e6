/*
 * Shifts rows of background tiles against the movement of this object and draws them through a
 * picture of their own. BackgroundContainer::Start collects the layers and their tiles and passes
 * them to Init, which copies the tiles and notes the starting heights. From then on LateUpdate
 * turns each change of x into a tile shift, moves end tiles across to keep the row around the
 * view, and sets the layer heights. SetupProperties supplies the coefficients by layer index; a
 * layer without one does not shift. Clear destroys the background's objects, while Init just drops
 * its references to earlier ones.
 */
#include "race/track/BackgroundParallax.h"

#include "engine/base/Log.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Template.h"
#include "engine/kernel/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"

#include <algorithm>

namespace Zelv::Track {

BackgroundParallax* BackgroundParallax::Instance() {
    if (!_instance) {
        auto found = engine::FindObjectsOfType<BackgroundParallax>();
        _instance = found.empty() ? nullptr : found.front();
    }
    return _instance.Get();
}

namespace {

// The layer is set on each object separately, so the whole subtree has to be walked for the camera
// mask to catch all of it.
void SetLayerInChildren(engine::GameObject* go, int layer) {
    go->SetLayer(layer);
    auto* t = go->GetTransform();
    for (int i = 0; i < t->ChildCount(); ++i) SetLayerInChildren(t->GetChild(i)->GetGameObject(), layer);
}

}  // namespace

void BackgroundParallax::CreateRenderTexture() {
    auto* main = _mainCamera.Get();
    if (!main) main = engine::render::Camera::Main();
    // Leaving here keeps _parallaxRT empty, so the next Init tries again; until then the
    // background has no camera of its own.
    if (!main || main->GetGameObject() == GetGameObject()) return;
    _mainCamera = main;
    const SDL_Point screen = main->TargetSize();
    // A 1920 x 1080 target gives a 960 x 540 picture. The lower limit of 1 covers a side that
    // halves to 0.
    _parallaxRT = engine::render::RenderTexture::Create(std::max(1, screen.x / 2), std::max(1, screen.y / 2));

    auto* camGo = engine::GameObject::Create("ParallaxCamera", main->GetGameObject());
    auto* cam = camGo->AddComponent<engine::render::Camera>();
    cam->orthographicSize = main->orthographicSize;
    cam->background = main->background;
    cam->cullingMask = 1u << ParallaxLayer;
    // One below the main camera, so that the picture is drawn before the main camera shows it.
    cam->depth = main->depth - 1;
    cam->targetTexture = _parallaxRT;
    _parallaxCamera = cam;
    // Without this the main camera would draw the background a second time, over its own picture.
    main->cullingMask &= ~(1u << ParallaxLayer);

    auto* imageGo = engine::GameObject::Create("ParallaxTarget", main->GetGameObject());
    imageGo->GetTransform()->SetLocalPosition({0, 0, 10});
    auto* image = imageGo->AddComponent<engine::render::SpriteRenderer>();
    // The 100 pixels per unit must match the 100 in LateUpdate's scale.
    image->SetSprite(_parallaxRT->AsSprite(100));
    image->SetSortingLayer("Background");
    image->sortingOrder = -32768;
    _parallaxTargetRI = image;
}

void BackgroundParallax::Show(bool isShow) {
    _isActive = isShow;
    GetGameObject()->SetActive(isShow);
}

void BackgroundParallax::Init(engine::GameObject* bgTransfrom, const std::vector<std::vector<engine::GameObject*>>& tilesInLayers,
                              const std::vector<engine::GameObject*>& layersTransform, float boundsSize) {
    _instance = this;
    _bgTransform = bgTransfrom;
    _bounds = boundsSize;
    const auto& layers = layersTransform;
    _layersTransform.assign(layers.begin(), layers.end());
    _tilesInLayers.clear();
    for (const auto& templates : tilesInLayers) _tilesInLayers.push_back({{templates.begin(), templates.end()}});
    if (!_parallaxRT) CreateRenderTexture();
    _parallaxTiles.clear();
    for (const auto& templates : tilesInLayers) {
        std::vector<engine::Ref<engine::GameObject>> row;
        if (templates.empty()) {
            engine::log::Error("BackgroundParallax.Init: a layer has no tile templates");
            // The empty row keeps the later rows at the index of their layer and coefficient.
            _parallaxTiles.push_back(row);
            continue;
        }
        size_t j = 0;
        // The steps -4, -2, 0, 2, 4 with bounds of 20 put the copies at -80, -40, 0, 40 and 80
        // from the template. Templates are used in turn: two of them give A B A B A.
        for (int i = -4; i <= 4; i += 2) {
            auto* tpl = templates[j];
            auto* parent = tpl->GetTransform()->Parent();
            auto* copy = engine::Instantiate(tpl, parent ? parent->GetGameObject() : nullptr);
            const auto p = tpl->GetTransform()->Position();
            copy->GetTransform()->SetPosition({p.x + _bounds * float(i), p.y, p.z});
            // BackgroundContainer switches the templates off, so a copy has to be switched on.
            copy->SetActive(true);
            row.emplace_back(copy);
            j = (j + 1) % templates.size();
        }
        _parallaxTiles.push_back(std::move(row));
    }
    // One saved height per layer of this background (a second background replaces the first's).
    defaultPositionBg.clear();
    for (auto* l : layers) {
        const auto p = l->GetTransform()->LocalPosition();
        defaultPositionBg.push_back({p.x, p.y});
    }
    // The background is drawn by its own camera once there is one.
    if (_parallaxCamera) {
        // Done after the copying, so that the new tiles get the layer as well.
        auto* t = GetTransform();
        for (int i = 0; i < t->ChildCount(); ++i) SetLayerInChildren(t->GetChild(i)->GetGameObject(), ParallaxLayer);
    }
    // Starting from the present x keeps the first LateUpdate from seeing the way here as movement.
    _prevXPosition = GetTransform()->Position().x;
    _isActive = true;
}

void BackgroundParallax::SetupProperties(std::vector<float> speed, std::vector<float> altitude) {
    _layersSpeedCoeff = std::move(speed);
    _layersAltitudeCoeff = std::move(altitude);
}

// Call it after moving the object by a jump: the next LateUpdate then measures from the new place
// and the tiles do not shift by the jump.
void BackgroundParallax::Reset() {
    _prevXPosition = GetTransform()->Position().x;
    _targetSpeed = 0;
}

void BackgroundParallax::Clear() {
    _isActive = false;
    auto* t = GetTransform();
    // Counting down keeps the remaining indexes valid if a destroyed child leaves the list at
    // once. The picture, its camera and the coefficients stay for the next Init.
    for (int i = t->ChildCount() - 1; i >= 0; --i) engine::Destroy(t->GetChild(i)->GetGameObject());
    _bgTransform = nullptr;
    _tilesInLayers.clear();
    _layersTransform.clear();
    _parallaxTiles.clear();
}

void BackgroundParallax::OnDestroy() {
    _isActive = false;
    if (_instance.Get() == this) _instance = nullptr;
}

void BackgroundParallax::LateUpdate() {
    if (auto *cam = _parallaxCamera.Get(), *main = _mainCamera.Get(); cam && main) {
        cam->orthographicSize = main->orthographicSize;
        // The picture fills the main camera's view.
        if (auto* image = _parallaxTargetRI.Get(); image && _parallaxRT) {
            // With size 6 and a picture 540 high, the sprite is 5.4 units tall and the view 12, so
            // the scale is 1200 / 540, about 2.22.
            const float s = 2 * main->orthographicSize * 100 / float(_parallaxRT->Height());
            image->GetTransform()->SetLocalScale({s, s, 1});
        }
    }
    if (!_isActive) return;
    if (auto* bg = _bgTransform.Get(); bg && orthographicSize) {
        // The backdrop has scale 1 at a size of 5.12; a size of 10.24 doubles it.
        const float s = orthographicSize() / 5.12f;
        bg->GetTransform()->SetLocalScale({s, s, 1});
    }
    const auto here = GetTransform()->Position();
    // A distance since the last frame, not a rate, so no frame time enters the shift.
    _targetSpeed = here.x - _prevXPosition;
    _targetAltitude = here.y;
    _prevXPosition = here.x;
    for (size_t i = 0; i < _parallaxTiles.size(); ++i) {
        auto& row = _parallaxTiles[i];
        if (row.empty()) continue;
        const float coeff = i < _layersSpeedCoeff.size() ? _layersSpeedCoeff[i] : 0.f;
        float sum = 0;
        int live = 0;
        for (auto& tile : row) {
            if (!tile) continue;
            auto* t = tile->GetTransform();
            auto p = t->LocalPosition();
            // The tiles ride along with this object, and the shift makes them lag: a move of 2
            // with coefficient 0.25 lowers local x by 0.5.
            p.x -= coeff * _targetSpeed;
            t->SetLocalPosition(p);
            sum += t->Position().x;
            ++live;
        }
        if (live == 0 || !row.front() || !row.back()) continue;
        const float mean = sum / float(live);
        // The mean is the middle of the row. With bounds of 20 and tiles from -80 to 80, a view at
        // 40 sends the first tile to 120 and the mean becomes 40. One tile per row moves in a
        // frame.
        if (here.x < mean - 2 * _bounds) {
            auto last = row.back();
            const auto first = row.front()->GetTransform()->LocalPosition();
            last->GetTransform()->SetLocalPosition({first.x - 2 * _bounds, first.y, 0});
            // The row must stay sorted from left to right, since front and back are taken as its
            // ends.
            row.pop_back();
            row.insert(row.begin(), last);
        } else if (here.x >= mean + 2 * _bounds) {
            auto first = row.front();
            const auto last = row.back()->GetTransform()->LocalPosition();
            first->GetTransform()->SetLocalPosition({last.x + 2 * _bounds, last.y, 0});
            row.erase(row.begin());
            row.push_back(first);
        }
    }
    for (size_t i = 0; i < _layersTransform.size() && i < defaultPositionBg.size(); ++i) {
        auto* l = _layersTransform[i].Get();
        if (!l) continue;
        const float coeff = i < _layersAltitudeCoeff.size() ? _layersAltitudeCoeff[i] : 0.f;
        const auto p = l->GetTransform()->LocalPosition();
        // Worked out from the saved height and not the present one, so nothing adds up over
        // frames: height 1, coefficient 0.1 and altitude 5 give 0.5.
        l->GetTransform()->SetLocalPosition({p.x, defaultPositionBg[i].y - coeff * _targetAltitude, p.z});
    }
}

void BackgroundContainer::Start() {
    std::vector<std::vector<engine::GameObject*>> tiles;
    std::vector<engine::GameObject*> layers;
    for (const auto& l : _layersTransform) {
        // An empty entry is left out of both lists, so they stay in step and the coefficients
        // count the layers that remain.
        if (!l) continue;
        layers.push_back(l.Get());
        std::vector<engine::GameObject*> row;
        auto* t = l->GetTransform();
        for (int i = 0; i < t->ChildCount(); ++i) row.push_back(t->GetChild(i)->GetGameObject());
        for (auto* tile : row) tile->SetActive(false);
        tiles.push_back(std::move(row));
    }
    auto* parallax = GetComponentInParent<BackgroundParallax>();
    if (!parallax) parallax = BackgroundParallax::Instance();
    if (!parallax) {
        engine::log::Warning("BackgroundContainer: no background parallax to hand the layers to");
        return;
    }
    parallax->Init(_bgTransform.Get(), tiles, layers, _boundsSize);
}

void RegisterBackgroundComponents() {
    engine::RegisterComponent<BackgroundParallax>("BackgroundParallax");
    engine::RegisterComponent<BackgroundContainer>("BackgroundContainer", [](engine::Fields<BackgroundContainer>& f) {
        f.Add("_bgTransform", &BackgroundContainer::_bgTransform)
            .Add("_layersTransform", &BackgroundContainer::_layersTransform)
            .Add("_boundsSize", &BackgroundContainer::_boundsSize)
            .Add("_backgroundParticles", &BackgroundContainer::_backgroundParticles);
    });
}

}  // namespace Zelv::Track
