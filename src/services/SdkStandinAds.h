// The desktop stand-in's advert side: an ad request's type comes from the configuration's ad
// points (the point named in userData, else the row with the request's ad id).
#pragma once

#include <string>

namespace SdkStandinAds {

// The type of a request's ad point; "" when no row names it.
std::string advTypeOf(const std::string& advId, const std::string& advName);
// Gives the current stand-in (if any) the resolver above; the configuration must have loaded.
void installResolver();

} // namespace SdkStandinAds
