#include "ui/settings/CloudSignIn.hpp"

#include "app/AppServices.hpp"

namespace qr {

void startCloudSignIn() {
    appServices().cloudAgent().signIn();
}

}  // namespace qr
