#pragma once
// PopupParams: what a popup is requested with. Two records are equal when
// they are one record, or when both are of the same run-time class and name
// the same content type: the waiting list cares about what is shown, not how
// it was asked for.
#include <cstddef>
#include <string>

#include "framework/navigation/content_params.h"
#include "framework/navigation/navigation_type.h"

namespace VertexNavigation::Models {

class PopupParams : public ContentParams {
 public:
  PopupParams() = default;
  // showBackgroundImage is accepted for the callers' sake and not stored.
  explicit PopupParams(std::string contentType, VertexNavigation::NavigationType navigationType = VertexNavigation::NavigationType::Queue,
                       bool forceShow = false, bool showBackgroundImage = false);

  VertexNavigation::NavigationType NavigationType = VertexNavigation::NavigationType::Queue;
  // Lets a waiting popup open where the popup manager would hold it back.
  bool ForceShow = false;
  // Set by the popup manager when the popup opens.
  int SortingOrder = 0;

  // Object equality: the same record, or both non-null, of one run-time
  // class, with equal content types (ordinal).
  bool Equals(const ContentParams* other) const;
  // Typed equality: content types only.
  bool Equals(const PopupParams& other) const { return ContentType == other.ContentType; }
  std::size_t GetHashCode() const;
};

}  // namespace VertexNavigation::Models
