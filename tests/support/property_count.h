// How many random cases each property test draws.
#pragma once

#include <cstdlib>

namespace spectal {

// SPECTAL_PROPERTY_COUNT overrides the number of random cases per property.
inline int property_count() {
  const char* s = std::getenv("SPECTAL_PROPERTY_COUNT");
  if (s != nullptr && *s != '\0') return std::atoi(s);
  return 200000;
}

}  // namespace spectal
