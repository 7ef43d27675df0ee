/*
 * Builds the text form shared by every received message and reads the Brond 5 LED byte into a lit
 * scene.
 */
#include "device/protocol/RXMessages.hpp"

namespace qr {

// Produces for example "TcpAliveRXMessage(<identifier>, from <address>)"; each address part
// appears only when set, and no subclass field is added.
std::string RXMessage::text() const {
    std::string out(className());
    out.append("(");
    out.append(deviceIdentifier_.text());
    if (senderAddress_) {
        out.append(", from ");
        out.append(senderAddress_->toString());
    }
    if (receivingInterface_) {
        out.append(", via ");
        out.append(receivingInterface_->toString());
    }
    out.append(")");
    return out;
}

// The bit is tried first, so 1 is ledScene1 by number. 3 is only a mask, giving ledScene2 as a
// level, and 5 matches neither table, giving none.
std::optional<Brond5StatusRXMessage::LitScene> Brond5StatusRXMessage::litSceneOf(
    std::uint8_t ledByte) {
    if (const auto scene = LedScene::fromBit(ledByte)) {
        return LitScene{*scene, LedSceneType::ledSceneNumber};
    }
    if (const auto scene = LedScene::fromMask(ledByte)) {
        return LitScene{*scene, LedSceneType::ledSceneLevel};
    }
    return std::nullopt;
}

}  // namespace qr
