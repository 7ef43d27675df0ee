#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "device/protocol/ProtocolValues.hpp"
#include "support/SimController.hpp"

namespace qr::test {

// The salted login as a real controller checks it: a salt on request, then the
// HMAC-SHA-256 over the first 82 bytes of the authentication frame recomputed
// with the shared key and the controller's own password.
struct SimLogin {
    std::string key{};
    std::string password{};
    ResponseStatus saltStatus = ResponseStatus::noError;
    std::size_t saltLength = 32;
    bool answerSalt = true;
    bool answerAuth = true;
};

// Counts of what the login saw; shared with the handlers.
struct SimLoginRecord {
    int saltRequests = 0;
    int authRequests = 0;
    int goodSignatures = 0;
};

std::shared_ptr<SimLoginRecord> installLogin(SimController& sim, SimLogin login);

// Serves one file in blocks of 512 bytes, only on request, checking the
// request's path, flag byte and block length. `sized` answers with exactly the
// data bytes, as the software products do.
struct SimFile {
    std::string path = "Show1/show_map.xml";
    Bytes content{};
    bool sized = false;
};

struct SimFileRecord {
    int firstRequests = 0;
    int nextRequests = 0;
    int badRequests = 0;
};

std::shared_ptr<SimFileRecord> installFileServer(SimController& sim, SimFile file);

// Answers keep-alives and every zone status request as a controller does, so
// that a link stays up and a busy link never needs a keep-alive of its own
// (which would take a pacing interval).
void answerAsAController(SimController& sim);

}  // namespace qr::test
