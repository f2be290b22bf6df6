// The advert manager: ad points, their availability and the requests to the SDK. All state is
// static.
#pragma once

class mgrAdv {
  public:
    // Rebuilds the ad settings from the remote-configuration table.
    static void hotfixTessel();
};
