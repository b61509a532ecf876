/*
 * Gives a record's text form from its run-time class, with a dot for each "::", so
 * VertexNavigation::Models::PopupParams becomes VertexNavigation.Models.PopupParams.
 */
#include "framework/navigation/content_params.h"

#include <typeinfo>

#include "engine/routine/type_name.h"

namespace VertexNavigation::Models {

std::string ContentParams::ToString() const {
  std::string name = engine::DemangledName(typeid(*this));
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      out += '.';
      // Steps over the second colon, so a pair yields one dot.
      ++i;
    } else {
      out += name[i];
    }
  }
  return out;
}

}  // namespace VertexNavigation::Models
