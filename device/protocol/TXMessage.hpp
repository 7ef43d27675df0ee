/*
 * Declares the outgoing messages: an abstract TXMessage holds the message id and an optional
 * device identifier and writes the frame, and concrete subclasses each supply an op code, a class
 * name for logs and their body through writeBody. A message built without an identifier can still
 * be encoded later with a fallback identifier, so requests can be made before the target device is
 * known. The public static writers put integers, texts and zero runs into a Bytes buffer for use
 * in bodies. Some subclasses share an op code and differ only in body layout, so the class, not
 * the op code, decides what is written.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "device/protocol/Bytes.hpp"
#include "device/protocol/DeviceIdentifier.hpp"
#include "device/protocol/OpCode.hpp"
#include "device/protocol/ProtocolValues.hpp"
#include "device/protocol/TriggerCommand.hpp"

namespace qr {

// Base of every message the program sends. A frame is the 8-byte identifier
// text, the u16 op code and the body; no length field, no checksum. Messages
// are immutable once built and travel between threads as shared_ptr<const>.
class TXMessage {
public:
    // 8 identifier bytes plus the 2-byte op code, so a body starts at offset 10 of the frame.
    static constexpr std::size_t headerLength = 10;

    // Virtual because messages are held and released through base-class pointers such as
    // TXMessagePtr.
    virtual ~TXMessage() = default;

    // Always has a value: the constructor takes an optional id, but the stored field is not
    // optional, so a message built without an id still reports a concrete one.
    std::int64_t messageId() const { return messageId_; }
    // Empty when the message was built for whichever device is connected; encode(fallback) then
    // supplies the identifier.
    const std::optional<DeviceIdentifier>& deviceIdentifier() const { return deviceIdentifier_; }
    // Each concrete class returns a constant here, except Brond1ButtonsTXMessage, which returns a
    // stored one; brondButton and sceneState are each shared by two classes with different bodies.
    virtual OpCode opCode() const = 0;
    // A string literal in every subclass, so the view never outlives its text; text() reports it.
    virtual std::string_view className() const = 0;

    // The whole frame. Fails with std::invalid_argument when no identifier is set.
    Bytes encode() const;
    // The whole frame, with `fallback` standing in for a missing identifier (the
    // engine fills in the connected device's identifier this way).
    Bytes encode(DeviceIdentifier fallback) const;

    // For callers that need the stored identifier and have no fallback to offer.
    DeviceIdentifier requireDeviceIdentifier() const;

    // Class name and op code; never any secret.
    virtual std::string text() const;

    // `n` is the width of the field in bytes, so fields of different sizes share one writer.
    static void writeUint(Bytes& out, std::uint64_t value, std::size_t n);
    static void writeFixedString(Bytes& out, std::string_view text);
    // This overload takes the field width `n` for fixed-size text fields.
    static void writeFixedString(Bytes& out, std::string_view text, std::size_t n);
    static void writeZeros(Bytes& out, std::size_t n);

protected:
    // Protected so only concrete messages are built; a missing messageId is turned into a concrete
    // id here, since messageId_ cannot be empty.
    TXMessage(std::optional<DeviceIdentifier> identifier, std::optional<std::int64_t> messageId);
    // Copying stays available to subclasses, but assignment is deleted, so a built message cannot
    // be overwritten; this keeps messages shared as shared_ptr<const> unchanged across threads.
    TXMessage(const TXMessage&) = default;
    TXMessage& operator=(const TXMessage&) = delete;

    // For bodies that carry the message id; it reads messageId_, which the constructor has already
    // fixed.
    void writeMessageId(Bytes& out) const;
    // Appends the body; `written` is the number of bytes already in `out`.
    virtual void writeBody(Bytes& out, std::size_t written) const = 0;

private:
    // Takes the identifier as an argument, so it does not depend on whether deviceIdentifier_ is
    // set.
    Bytes encodeAs(DeviceIdentifier identifier) const;

    // Set once at construction and never reassigned.
    std::int64_t messageId_;
    std::optional<DeviceIdentifier> deviceIdentifier_;
};

using TXMessagePtr = std::shared_ptr<const TXMessage>;

// Discovery poll, also sent after a TCP probe connects.
class PollTXMessage final : public TXMessage {
public:
    // Both arguments default to empty, so a bare PollTXMessage() is a discovery poll to be encoded
    // with a fallback identifier.
    explicit PollTXMessage(std::optional<DeviceIdentifier> identifier = std::nullopt,
                           std::optional<std::int64_t> messageId = std::nullopt)
        : TXMessage(identifier, messageId) {}
    OpCode opCode() const override { return OpCode::poll; }
    std::string_view className() const override { return "PollTXMessage"; }

protected:
    void writeBody(Bytes& out, std::size_t written) const override;
};

// Emulated presses of a Brond 1's physical buttons.
class Brond1ButtonsTXMessage : public TXMessage {
public:
    Brond1SceneButton sceneButton() const { return sceneButton_; }
    Brond1OtherButton otherButton() const { return otherButton_; }
    std::uint8_t value() const { return value_; }
    // Returns the stored op code rather than a constant, which lets two subclasses share this body
    // layout.
    OpCode opCode() const override { return opCode_; }

protected:
    // Protected and taking the op code as data: Brond1ButtonTXMessage passes OpCode::brondButton
    // and Brond1LedStatesTXMessage passes OpCode::brond1LedStates, with the same fields behind
    // both.
    Brond1ButtonsTXMessage(OpCode opCode, Brond1SceneButton sceneButton,
                           Brond1OtherButton otherButton, std::uint8_t value,
                           std::optional<DeviceIdentifier> identifier,
                           std::optional<std::int64_t> messageId);
    void writeBody(Bytes& out, std::size_t written) const override;

private:
    OpCode opCode_;
    Brond1SceneButton sceneButton_;
    Brond1OtherButton otherButton_;
    // One byte here, while BrondButtonTXMessage carries a 16-bit value under the same brondButton
    // op code.
    std::uint8_t value_;
};

// Same op code as BrondButtonTXMessage but with the scene and other button fields of its base, so
// choosing this class is what selects the layout.
class Brond1ButtonTXMessage final : public Brond1ButtonsTXMessage {
public:
    Brond1ButtonTXMessage(Brond1SceneButton sceneButton, Brond1OtherButton otherButton,
                          std::uint8_t value,
                          std::optional<DeviceIdentifier> identifier = std::nullopt,
                          std::optional<std::int64_t> messageId = std::nullopt)
        : Brond1ButtonsTXMessage(OpCode::brondButton, sceneButton, otherButton, value, identifier,
                                 messageId) {}
    std::string_view className() const override { return "Brond1ButtonTXMessage"; }
};

// Asks a Brond 1 to report all of its LEDs.
class Brond1LedStatesTXMessage final : public Brond1ButtonsTXMessage {
public:
    // The fixed arguments make up the request: no scene button, no other button and value 255.
    explicit Brond1LedStatesTXMessage(std::optional<DeviceIdentifier> identifier = std::nullopt,
                                      std::optional<std::int64_t> messageId = std::nullopt)
        : Brond1ButtonsTXMessage(OpCode::brond1LedStates, Brond1SceneButton::noSceneButton,
                                 Brond1OtherButton::noButton, 255, identifier, messageId) {}
    std::string_view className() const override { return "Brond1LedStatesTXMessage"; }
};

// A Brond 3 or Brond 5 panel button; `buttonCode` is a Brond3Button or
// Brond5Button number (the Brond 5 panel also uses plain codes).
class BrondButtonTXMessage final : public TXMessage {
public:
    BrondButtonTXMessage(std::uint8_t buttonCode, ButtonEvent event, std::uint16_t value,
                         std::optional<DeviceIdentifier> identifier = std::nullopt,
                         std::optional<std::int64_t> messageId = std::nullopt)
        : TXMessage(identifier, messageId), buttonCode_(buttonCode), event_(event), value_(value) {}
    OpCode opCode() const override { return OpCode::brondButton; }
    std::string_view className() const override { return "BrondButtonTXMessage"; }
    std::uint8_t buttonCode() const { return buttonCode_; }
    ButtonEvent event() const { return event_; }
    std::uint16_t value() const { return value_; }

protected:
    void writeBody(Bytes& out, std::size_t written) const override;

private:
    std::uint8_t buttonCode_;
    ButtonEvent event_;
    std::uint16_t value_;
};

class BrondQuickSceneTriggerTXMessage final : public TXMessage {
public:
    // `explicit` keeps a bare scene number from converting silently into a message.
    explicit BrondQuickSceneTriggerTXMessage(
        std::uint16_t scene, std::optional<DeviceIdentifier> identifier = std::nullopt,
        std::optional<std::int64_t> messageId = std::nullopt)
        : TXMessage(identifier, messageId), scene_(scene) {}
    OpCode opCode() const override { return OpCode::brondQuickSceneTrigger; }
    std::string_view className() const override { return "BrondQuickSceneTriggerTXMessage"; }
    std::uint16_t scene() const { return scene_; }

protected:
    void writeBody(Bytes& out, std::size_t written) const override;

private:
    std::uint16_t scene_;
};

class MasterVersionTXMessage final : public TXMessage {
public:
    explicit MasterVersionTXMessage(std::optional<DeviceIdentifier> identifier = std::nullopt,
                                    std::optional<std::int64_t> messageId = std::nullopt)
        : TXMessage(identifier, messageId) {}
    OpCode opCode() const override { return OpCode::masterVersion; }
    std::string_view className() const override { return "MasterVersionTXMessage"; }

protected:
    void writeBody(Bytes& out, std::size_t written) const override;
};

// Sent before a local TCP link is closed.
class QuitTXMessage final : public TXMessage {
public:
    explicit QuitTXMessage(std::optional<DeviceIdentifier> identifier = std::nullopt,
                           std::optional<std::int64_t> messageId = std::nullopt)
        : TXMessage(identifier, messageId) {}
    OpCode opCode() const override { return OpCode::quit; }
    std::string_view className() const override { return "QuitTXMessage"; }

protected:
    void writeBody(Bytes& out, std::size_t written) const override;
};

class TcpAliveTXMessage final : public TXMessage {
public:
    explicit TcpAliveTXMessage(std::optional<DeviceIdentifier> identifier = std::nullopt,
                               std::optional<std::int64_t> messageId = std::nullopt)
        : TXMessage(identifier, messageId) {}
    OpCode opCode() const override { return OpCode::tcpAlive; }
    std::string_view className() const override { return "TcpAliveTXMessage"; }

protected:
    void writeBody(Bytes& out, std::size_t written) const override;
};

// Its reply supplies the salt and the saltReplyId that a TcpAuthenticateTXMessage is then built
// from.
class TcpGetSaltTXMessage final : public TXMessage {
public:
    explicit TcpGetSaltTXMessage(std::optional<DeviceIdentifier> identifier = std::nullopt,
                                 std::optional<std::int64_t> messageId = std::nullopt)
        : TXMessage(identifier, messageId) {}
    OpCode opCode() const override { return OpCode::tcpGetSalt; }
    std::string_view className() const override { return "TcpGetSaltTXMessage"; }

protected:
    void writeBody(Bytes& out, std::size_t written) const override;
};

// The salted login. The signature is an HMAC-SHA-256 over the first 82 bytes
// of the frame, keyed with the shared login key followed by the password.
class TcpAuthenticateTXMessage final : public TXMessage {
public:
    // 32 bytes, which is also the size of an HMAC-SHA-256 result.
    static constexpr std::size_t blockLength = 32;

    // `saltReplyId` is the message id of the salt reply, reused as this
    // message's id. `signingKey` defaults to the configured login key.
    TcpAuthenticateTXMessage(std::optional<DeviceIdentifier> identifier, Bytes salt,
                             std::optional<std::string> password, std::int64_t saltReplyId);
    // Lets the caller supply the signing key instead of the configured login key.
    TcpAuthenticateTXMessage(std::optional<DeviceIdentifier> identifier, Bytes salt,
                             std::optional<std::string> password, std::int64_t saltReplyId,
                             std::optional<std::string> signingKey);

    OpCode opCode() const override { return OpCode::tcpAuthenticate; }
    std::string_view className() const override { return "TcpAuthenticateTXMessage"; }
    const Bytes& salt() const { return salt_; }
    // False when no valid login key was available: the frame then ends after
    // the salt block and the device will refuse the login.
    bool canSign() const { return signingKey_.has_value(); }

    // HMAC-SHA-256 of `signed82` keyed with the login key and the password.
    // Throws when no valid login key is available.
    Bytes signature(const Bytes& signedBytes) const;

protected:
    void writeBody(Bytes& out, std::size_t written) const override;

private:
    Bytes salt_;
    std::string password_;
    // canSign() reports exactly whether this holds a value, and signature() needs it.
    std::optional<std::string> signingKey_;
};

// Asks for the first or a further block of a file on the device.
class ReadFileTXMessage final : public TXMessage {
public:
    static constexpr std::uint16_t blockSpace = 512;

    // `firstRequest` separates the opening request for a file from requests for its further
    // blocks; `path` is moved in, so the caller's string may be left empty.
    ReadFileTXMessage(std::string path, bool firstRequest, bool withBlockSpace,
                      std::optional<DeviceIdentifier> identifier = std::nullopt,
                      std::optional<std::int64_t> messageId = std::nullopt)
        : TXMessage(identifier, messageId),
          path_(std::move(path)),
          firstRequest_(firstRequest),
          withBlockSpace_(withBlockSpace) {}
    OpCode opCode() const override { return OpCode::readFile; }
    std::string_view className() const override { return "ReadFileTXMessage"; }
    const std::string& path() const { return path_; }
    bool firstRequest() const { return firstRequest_; }
    bool withBlockSpace() const { return withBlockSpace_; }

protected:
    void writeBody(Bytes& out, std::size_t written) const override;

private:
    std::string path_;
    bool firstRequest_;
    bool withBlockSpace_;
};

class SceneNamesTXMessage final : public TXMessage {
public:
    // `explicit` for the same reason as the other one-number constructors: a bare firmware version
    // must not turn into a message.
    explicit SceneNamesTXMessage(std::uint16_t firmwareVersion,
                                 std::optional<DeviceIdentifier> identifier = std::nullopt,
                                 std::optional<std::int64_t> messageId = std::nullopt)
        : TXMessage(identifier, messageId), firmwareVersion_(firmwareVersion) {}
    OpCode opCode() const override { return OpCode::sceneNames; }
    std::string_view className() const override { return "SceneNamesTXMessage"; }
    std::uint16_t firmwareVersion() const { return firmwareVersion_; }

protected:
    void writeBody(Bytes& out, std::size_t written) const override;

private:
    std::uint16_t firmwareVersion_;
};

class SceneStatusTXMessage final : public TXMessage {
public:
    explicit SceneStatusTXMessage(std::uint16_t scene,
                                  std::optional<DeviceIdentifier> identifier = std::nullopt,
                                  std::optional<std::int64_t> messageId = std::nullopt)
        : TXMessage(identifier, messageId), scene_(scene) {}
    OpCode opCode() const override { return OpCode::sceneStatus; }
    std::string_view className() const override { return "SceneStatusTXMessage"; }
    std::uint16_t scene() const { return scene_; }

protected:
    void writeBody(Bytes& out, std::size_t written) const override;

private:
    std::uint16_t scene_;
};

class ZoneStatusTXMessage final : public TXMessage {
public:
    explicit ZoneStatusTXMessage(std::uint16_t zone,
                                 std::optional<DeviceIdentifier> identifier = std::nullopt,
                                 std::optional<std::int64_t> messageId = std::nullopt)
        : TXMessage(identifier, messageId), zone_(zone) {}
    OpCode opCode() const override { return OpCode::zoneStatus; }
    std::string_view className() const override { return "ZoneStatusTXMessage"; }
    std::uint16_t zone() const { return zone_; }

protected:
    void writeBody(Bytes& out, std::size_t written) const override;

private:
    std::uint16_t zone_;
};

class Talvo7SceneStatusTXMessage final : public TXMessage {
public:
    explicit Talvo7SceneStatusTXMessage(std::optional<DeviceIdentifier> identifier = std::nullopt,
                                        std::optional<std::int64_t> messageId = std::nullopt)
        : TXMessage(identifier, messageId) {}
    OpCode opCode() const override { return OpCode::talvo7SceneStatus; }
    std::string_view className() const override { return "Talvo7SceneStatusTXMessage"; }

protected:
    void writeBody(Bytes& out, std::size_t written) const override;
};

// A plain aggregate with every part defaulting to 0, so ExtendedSceneStateTXMessage always carries
// a full colour, unlike the optional parts of SceneStateTXMessage.
struct RgbParts {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// Scene state for the Talvo 7, Brond 3, Brond 5 and Talvo 10: a colour when
// all three parts are given, else a plain value.
class SceneStateTXMessage final : public TXMessage {
public:
    // The parts are stored one by one, and colour() joins them into an RgbParts only when all
    // three are present; for example, red 255 and green 0 with no blue give no colour, and the
    // plain `value` is used instead.
    SceneStateTXMessage(std::uint16_t scene, std::uint16_t zone, TriggerCommand command,
                        std::uint32_t value = 0, std::optional<std::uint8_t> red = std::nullopt,
                        std::optional<std::uint8_t> green = std::nullopt,
                        std::optional<std::uint8_t> blue = std::nullopt,
                        std::optional<DeviceIdentifier> identifier = std::nullopt,
                        std::optional<std::int64_t> messageId = std::nullopt)
        : TXMessage(identifier, messageId),
          scene_(scene),
          zone_(zone),
          command_(command),
          value_(value),
          red_(red),
          green_(green),
          blue_(blue) {}
    OpCode opCode() const override { return OpCode::sceneState; }
    std::string_view className() const override { return "SceneStateTXMessage"; }
    std::uint16_t scene() const { return scene_; }
    std::uint16_t zone() const { return zone_; }
    TriggerCommand command() const { return command_; }
    std::uint32_t value() const { return value_; }
    std::optional<RgbParts> colour() const;

protected:
    void writeBody(Bytes& out, std::size_t written) const override;

private:
    std::uint16_t scene_;
    std::uint16_t zone_;
    TriggerCommand command_;
    std::uint32_t value_;
    std::optional<std::uint8_t> red_;
    std::optional<std::uint8_t> green_;
    std::optional<std::uint8_t> blue_;
};

class ExtendedSceneStateTXMessage final : public TXMessage {
public:
    ExtendedSceneStateTXMessage(std::uint16_t scene, TriggerCommand command, std::uint16_t dimmer,
                                std::uint16_t speed, RgbParts colour,
                                std::optional<DeviceIdentifier> identifier = std::nullopt,
                                std::optional<std::int64_t> messageId = std::nullopt)
        : TXMessage(identifier, messageId),
          scene_(scene),
          command_(command),
          dimmer_(dimmer),
          speed_(speed),
          colour_(colour) {}
    // Shares OpCode::sceneState with SceneStateTXMessage, but its body carries a dimmer, a speed
    // and a full colour and has no zone.
    OpCode opCode() const override { return OpCode::sceneState; }
    std::string_view className() const override { return "ExtendedSceneStateTXMessage"; }
    std::uint16_t scene() const { return scene_; }
    TriggerCommand command() const { return command_; }
    std::uint16_t dimmer() const { return dimmer_; }
    std::uint16_t speed() const { return speed_; }
    RgbParts colour() const { return colour_; }

protected:
    void writeBody(Bytes& out, std::size_t written) const override;

private:
    std::uint16_t scene_;
    TriggerCommand command_;
    std::uint16_t dimmer_;
    std::uint16_t speed_;
    RgbParts colour_;
};

// The optional payload fields of a scene trigger, written in this order and
// only when present.
struct SceneTriggerPayload {
    std::optional<std::uint16_t> scene;
    std::optional<std::uint8_t> mode;
    std::optional<std::uint32_t> value;  // 3 bytes for sceneHueSet, else 2
    std::optional<std::uint16_t> secondValue;
    std::optional<std::uint16_t> thirdValue;
};

// Scene actions of the Talvo 11 family.
class SceneTriggerTXMessage final : public TXMessage {
public:
    // The payload is copied whole; which fields a command needs is up to the caller, since only
    // the fields that are present get written.
    SceneTriggerTXMessage(TriggerCommand command, SceneTriggerPayload payload,
                          std::optional<DeviceIdentifier> identifier = std::nullopt,
                          std::optional<std::int64_t> messageId = std::nullopt)
        : TXMessage(identifier, messageId), command_(command), payload_(payload) {}
    OpCode opCode() const override { return OpCode::sceneTrigger; }
    std::string_view className() const override { return "SceneTriggerTXMessage"; }
    // The wire number comes from TriggerCommand's numbers table, which jumps from 7
    // (sceneColorSet) to 11 (sceneHueSet) and 12 (sceneExtraColorSet); payloadLengthFor takes a
    // plain int so it can also answer for 8 to 10.
    TriggerCommand command() const { return command_; }
    const SceneTriggerPayload& payload() const { return payload_; }

    // The payload length is fixed by the command's number, not counted from the
    // fields (the unused numbers 8, 9 and 10 still have lengths).
    static std::uint8_t payloadLengthFor(int commandNumber);

protected:
    void writeBody(Bytes& out, std::size_t written) const override;

private:
    // Its number goes on the wire and fixes the payload length; payload_ only supplies the field
    // values.
    TriggerCommand command_;
    SceneTriggerPayload payload_;
};

}  // namespace qr
