#pragma once
// PanelParams: what a panel is opened with.
#include <memory>
#include <string>

#include "engine/core/object.h"
#include "framework/navigation/content_params.h"

namespace engine {
class Image;
}

namespace VertexNavigation::Models {

class PanelParams : public ContentParams {
 public:
  PanelParams() = default;
  explicit PanelParams(std::string contentType) : ContentParams(std::move(contentType)) {}

  // For the panel's own transition; the library does not read it.
  engine::Ptr<engine::Image> TransitionImage;

  // A member-wise copy of the same run-time class: subclasses override it.
  virtual std::shared_ptr<PanelParams> CreateShallowCopy() const { return std::make_shared<PanelParams>(*this); }
};

}  // namespace VertexNavigation::Models
