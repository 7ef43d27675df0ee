#pragma once

namespace qr {

// What the screens' sign-in buttons run: opens the identity service's sign-in
// page in the web view window. Returns at once; the screens learn the outcome
// from the signed-in flag of the application state, never from here.
void startCloudSignIn();

}  // namespace qr
