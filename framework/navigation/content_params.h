#pragma once
// Parameter records of the navigation views.
#include <functional>
#include <memory>
#include <string>

namespace vtx {

class ContentParams {
 public:
  ContentParams() = default;
  explicit ContentParams(std::string contentType) : ContentType(std::move(contentType)) {}
  virtual ~ContentParams() = default;

  std::string ContentType;
  std::function<void(bool)> CloseCallback;
  std::function<void()> OpenCallback;
};

class PanelParams : public ContentParams {
 public:
  PanelParams() = default;
  explicit PanelParams(std::string contentType) : ContentParams(std::move(contentType)) {}
  virtual std::shared_ptr<PanelParams> CreateShallowCopy() const { return std::make_shared<PanelParams>(*this); }
};

}  // namespace vtx
