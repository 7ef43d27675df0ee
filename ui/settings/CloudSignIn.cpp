#include "ui/settings/CloudSignIn.hpp"

#include "core/AppServices.hpp"

namespace qr {

void startCloudSignIn() {
    appServices().cloudAgent().signIn();
}

}  // namespace qr
