#pragma once
// ContentParams: what a view is opened with. The base of every parameter
// record; a record is shared between its caller, its manager and its view.
#include <functional>
#include <memory>
#include <string>

namespace VertexNavigation::Models {

class ContentParams {
 public:
  ContentParams() = default;
  explicit ContentParams(std::string contentType) : ContentType(std::move(contentType)) {}
  virtual ~ContentParams() = default;

  std::string ContentType;
  // Called with the view's success flag after the view has closed.
  std::function<void(bool)> CloseCallback;
  // Called after the view reports that it has opened.
  std::function<void()> OpenCallback;

  // The record's class by its full name, the default text form of a record.
  virtual std::string ToString() const;
};

}  // namespace VertexNavigation::Models
