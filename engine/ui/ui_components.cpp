/*
 * Binds the UI classes to the names that scene data uses. Each Reflect function pairs names with a
 * member pointer, an accessor pair or a callable method, and RegisterUiComponents then hands the
 * enumerations, component types and asset loaders to the asset layer. Entries made with Field
 * write the member directly, while those made with Property run the class's own getter and setter.
 * Textures and sprites are sought in the current UiAtlas first and read from files only when it
 * has no match.
 */
#include "engine/ui/ui_components.h"

#include "engine/assets/resources.h"
#include "engine/assets/type_info.h"
#include "engine/core/debug.h"
#include "engine/render/ui_atlas.h"
#include "engine/ui/back_button.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/font.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scene_hold.h"
#include "engine/ui/text.h"

namespace engine {

// All five values go through setters, so a rectangle configured from data takes the same path as
// one changed from code.
void RectTransform::Reflect(TypeInfo<RectTransform>& t) {
  t.Property("anchorMin", &RectTransform::AnchorMin, &RectTransform::SetAnchorMin);
  t.Property("anchorMax", &RectTransform::AnchorMax, &RectTransform::SetAnchorMax);
  t.Property("pivot", &RectTransform::Pivot, &RectTransform::SetPivot);
  t.Property("anchoredPosition", &RectTransform::AnchoredPosition, &RectTransform::SetAnchoredPosition);
  t.Property("sizeDelta", &RectTransform::SizeDelta, &RectTransform::SetSizeDelta);
}

void Canvas::Reflect(TypeInfo<Canvas>& t) {
  t.Field("sortingOrder", &Canvas::_sortingOrder);
  t.Field("overrideSorting", &Canvas::_overrideSorting);
  t.Property("scaleMode", &Canvas::GetScaleMode, &Canvas::SetScaleMode);
  t.Property("referenceResolution", &Canvas::ReferenceResolution, &Canvas::SetReferenceResolution);
  t.Property("matchWidthOrHeight", &Canvas::MatchWidthOrHeight, &Canvas::SetMatchWidthOrHeight);
  // The data name differs from the member: "scaleFactor" fills _constantScale. The string is what
  // scenes spell, so it has to stay when the member is renamed.
  t.Field("scaleFactor", &Canvas::_constantScale);
  t.Field("pixelPerfect", &Canvas::_pixelPerfect);
  // Offered as a method as well as a field, so that a bound event can reorder the canvas while the
  // scene runs.
  t.Method("SetSortingOrder", &Canvas::SetSortingOrder);
}

// Graphic is not registered as a component below. Its entries reach scene data through Image,
// RawImage and Text, which pull them in with t.Base<Graphic>().
void Graphic::Reflect(TypeInfo<Graphic>& t) {
  t.Field("color", &Graphic::_color);
  t.Field("raycastTarget", &Graphic::_raycastTarget);
  t.Field("maskable", &Graphic::_maskable);
  t.Method("SetColor", &Graphic::SetColor);
  t.Method("SetRaycastTarget", &Graphic::SetRaycastTarget);
}

void Image::Reflect(TypeInfo<Image>& t) {
  t.Base<Graphic>();
  t.Field("sprite", &Image::_sprite);
  t.Field("imageType", &Image::_type);  // "type" names the component in data
  t.Field("fillMethod", &Image::_fillMethod);
  t.Field("fillOrigin", &Image::_fillOrigin);
  // Unlike the raw fields around it, the fill amount passes through SetFillAmount, both when a
  // scene is loaded and when an event calls the method.
  t.Property("fillAmount", &Image::FillAmount, &Image::SetFillAmount);
  t.Field("preserveAspect", &Image::_preserveAspect);
  t.Method("SetFillAmount", &Image::SetFillAmount);
}

void RawImage::Reflect(TypeInfo<RawImage>& t) {
  t.Base<Graphic>();
  t.Field("texture", &RawImage::_texture);
  // The rectangle travels as a Vector4 in the order x, y, width, height. The last two are sizes,
  // not a far corner: 0.5, 0, 0.5, 1 selects the texture from u 0.5 to u 1.
  t.Property(
      "uvRect", [](const RawImage& r) { return Vector4{r._uvRect.x, r._uvRect.y, r._uvRect.width, r._uvRect.height}; },
      [](RawImage& r, Vector4 v) { r._uvRect = {v.x, v.y, v.z, v.w}; });
}

void Text::Reflect(TypeInfo<Text>& t) {
  t.Base<Graphic>();
  t.Field("text", &Text::_text);
  t.Field("font", &Text::_font);
  t.Property("fontSize", &Text::FontSize, &Text::SetFontSize);
  t.Field("fontStyle", &Text::_fontStyle);
  t.Field("alignment", &Text::_alignment);
  t.Field("richText", &Text::_richText);
  t.Field("horizontalOverflow", &Text::_horizontalOverflow);
  t.Field("verticalOverflow", &Text::_verticalOverflow);
  t.Field("lineSpacing", &Text::_lineSpacing);
  // Lets an event's string argument become the label's text, as a button's onClick does when it
  // names "SetText".
  t.Method("SetText", &Text::SetText);
}

void Mask::Reflect(TypeInfo<Mask>& t) { t.Field("showMaskGraphic", &Mask::_showMaskGraphic); }

// Exposes no settings; scenes can still name the type, because it is registered below.
void SceneHold::Reflect(TypeInfo<SceneHold>&) {}

void BackButton::Reflect(TypeInfo<BackButton>& t) {
  t.Field("onPressed", &BackButton::_onPressed);
}

void Button::Reflect(TypeInfo<Button>& t) {
  t.Field("interactable", &Button::_interactable);
  t.Field("targetGraphic", &Button::_targetGraphic);
  t.Field("normalColor", &Button::_normalColor);
  t.Field("highlightedColor", &Button::_highlightedColor);
  t.Field("pressedColor", &Button::_pressedColor);
  t.Field("disabledColor", &Button::_disabledColor);
  t.Field("onClick", &Button::_onClick);
  // Press is callable from data too, so an event can trigger this button's click without a
  // pointer.
  t.Method("Press", &Button::Press);
  t.Method("SetInteractable", &Button::SetInteractable);
}

void EventSystem::Reflect(TypeInfo<EventSystem>& t) {
  t.Property("pixelDragThreshold", &EventSystem::PixelDragThreshold, &EventSystem::SetPixelDragThreshold);
}

namespace {

// Resolves a texture path in three steps: a page of the current atlas, then a .png path from
// Resources, then the file itself. A path that Resources rejects is logged and answered with the
// placeholder, so a bad name in a scene does not stop the load.
std::shared_ptr<Texture> LoadTextureAsset(const std::string& path) {
  // An atlas hit returns before the path is checked, so a page needs no file of its own. With no
  // current atlas the step is skipped.
  if (UiAtlas* atlas = UiAtlas::Current())
    if (auto page = atlas->FindPage(path)) return page;
  // The extension is added here, so data names a texture without it.
  auto file = Resources::FilePath(path, ".png");
  if (!file) {
    Debug::LogError("Texture: invalid resource path '" + path + "'");
    return Texture::Placeholder();
  }
  return Texture::Load(*file);  // a missing file: one error naming it, the placeholder
}

}  // namespace

// A component type becomes available to scenes through its line here, and what can be configured
// on it comes from its Reflect function. Adding a UI component therefore means changing both
// places.
void RegisterUiComponents() {
  // The strings are the spellings found in scene files, so changing one breaks the scenes that use
  // it.
  RegisterEnum<Canvas::ScaleMode>(
      {{"ConstantPixelSize", Canvas::ScaleMode::ConstantPixelSize},
       {"ScaleWithScreenSize", Canvas::ScaleMode::ScaleWithScreenSize}});
  RegisterEnum<Image::Type>({{"Simple", Image::Type::Simple}, {"Filled", Image::Type::Filled}});
  RegisterEnum<Image::FillMethod>(
      {{"Horizontal", Image::FillMethod::Horizontal}, {"Vertical", Image::FillMethod::Vertical}});
  RegisterEnum<TextAnchor>({{"UpperLeft", TextAnchor::UpperLeft},
                            {"UpperCenter", TextAnchor::UpperCenter},
                            {"UpperRight", TextAnchor::UpperRight},
                            {"MiddleLeft", TextAnchor::MiddleLeft},
                            {"MiddleCenter", TextAnchor::MiddleCenter},
                            {"MiddleRight", TextAnchor::MiddleRight},
                            {"LowerLeft", TextAnchor::LowerLeft},
                            {"LowerCenter", TextAnchor::LowerCenter},
                            {"LowerRight", TextAnchor::LowerRight}});
  // "Overflow" appears in this enumeration and in the next. They do not clash, since each table
  // belongs to its own enum type.
  RegisterEnum<HorizontalWrapMode>({{"Wrap", HorizontalWrapMode::Wrap}, {"Overflow", HorizontalWrapMode::Overflow}});
  RegisterEnum<VerticalWrapMode>({{"Truncate", VerticalWrapMode::Truncate}, {"Overflow", VerticalWrapMode::Overflow}});
  RegisterEnum<FontStyle>({{"Normal", FontStyle::Normal}, {"Bold", FontStyle::Bold}});

  ComponentRegistry::Register<RectTransform>();
  ComponentRegistry::Register<Canvas>();
  ComponentRegistry::Register<Image>();
  ComponentRegistry::Register<RawImage>();
  ComponentRegistry::Register<Text>();
  ComponentRegistry::Register<Mask>();
  ComponentRegistry::Register<Button>();
  ComponentRegistry::Register<BackButton>();
  ComponentRegistry::Register<SceneHold>();
  ComponentRegistry::Register<EventSystem>();

  // "fonts/DejaVuSans": fonts live beside Resources/, under the assets root.
  AssetLoaders::Register<Font>([](const std::string& path) { return Font::LoadAsset(path); });
  // Another layer may have registered these first; theirs stay.
  if (!AssetLoaders::Has(typeid(Texture))) AssetLoaders::Register<Texture>(LoadTextureAsset);
  // Unlike the texture loader, this one yields a Sprite, which may be a region the atlas already
  // knows or a new sprite around a whole texture.
  if (!AssetLoaders::Has(typeid(Sprite)))
    AssetLoaders::Register<Sprite>(
        [](const std::string& path) {
          if (UiAtlas* atlas = UiAtlas::Current())
            if (auto s = atlas->FindSprite(path)) return s;
          // Calls LoadTextureAsset directly, whichever Texture loader is registered. A missing
          // picture thus gives a sprite holding the placeholder texture instead of a null sprite.
          return Sprite::FromTexture(LoadTextureAsset(path), path);
        });
}

}  // namespace engine
