/*
 * Builds the popup request record and bases both its equality and its hash on the content type
 * alone, so equal records hash alike.
 */
#include "framework/navigation/popup_params.h"

#include <functional>
#include <typeinfo>

namespace VertexNavigation::Models {

PopupParams::PopupParams(std::string contentType, VertexNavigation::NavigationType navigationType, bool forceShow,
                         bool /*showBackgroundImage*/)
    : ContentParams(std::move(contentType)), NavigationType(navigationType), ForceShow(forceShow) {}

bool PopupParams::Equals(const ContentParams* other) const {
  if (other == this) return true;
  // The null test comes first because typeid needs an object to look at.
  if (other == nullptr || typeid(*other) != typeid(*this)) return false;
  return ContentType == other->ContentType;
}

std::size_t PopupParams::GetHashCode() const { return std::hash<std::string>{}(ContentType); }

}  // namespace VertexNavigation::Models
