#pragma once
// AttributionListener: the attribution SDK's four answers about the install.
#include <string>

namespace sdk {

class AttributionListener {
 public:
  virtual ~AttributionListener() = default;
  virtual void OnConversionDataSuccess(const std::string& conversionData) = 0;
  virtual void OnConversionDataFail(const std::string& error) = 0;
  virtual void OnAppOpenAttribution(const std::string& attributionData) = 0;
  virtual void OnAppOpenAttributionFailure(const std::string& error) = 0;
};

}  // namespace sdk
