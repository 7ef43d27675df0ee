/*
 * Declares every message the decoder produces and the means of acting on them by kind. Each
 * message derives from RXMessage, which holds the device identifier and optional addresses. Most
 * keep their decoded values in a Fields struct passed whole to the constructor, and none can be
 * changed after it is built. Dispatch is a double call: each final class's accept calls the
 * RXMessageVisitor overload for its own type. visitRX wraps a set of lambdas in such a visitor, so
 * callers handle only the kinds they need. Scene status reports carry their values as a vector of
 * StatusItem variants.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "device/base/Ipv4Address.hpp"
#include "device/protocol/Bytes.hpp"
#include "device/protocol/DeviceIdentifier.hpp"
#include "device/protocol/ProtocolValues.hpp"

namespace qr {

// These declarations let the visitor name every kind before its class is defined. A new kind needs
// an entry here, a visit overload in RXMessageVisitor, its own accept override and a visit in
// rxdetail::Dispatch.
class PollReplyRXMessage;
class Brond1PollReplyRXMessage;
class MasterVersionRXMessage;
class TcpAliveRXMessage;
class FileDataRXMessage;
class SizedFileDataRXMessage;
class Brond5StatusRXMessage;
class UiStatusV2MinimalRXMessage;
class UiStatusV2ShortRXMessage;
class UiStatusV2RXMessage;
class ZoneStatusRXMessage;
class TcpGetSaltRXMessage;
class TcpAuthenticateRXMessage;
class Brond1LedPowerStateRXMessage;
class Brond1LedScenesStateRXMessage;
class Brond1LedZoneStateRXMessage;
class Brond1LedModeStateRXMessage;
class Brond1LedSliderStateRXMessage;
class Brond1AllLedOffRXMessage;
class Talvo7SceneStatusRXMessage;
class SceneStatusRXMessage;
class SceneNameRXMessage;

// One operation for each kind of decoded message: a new kind does not compile
// until every visitor has an answer to it (visitRX below answers for its
// handlers).
class RXMessageVisitor {
public:
    virtual ~RXMessageVisitor() = default;
    // The overload is chosen by the static type at each accept call. SizedFileDataRXMessage has
    // its own entry though it derives from FileDataRXMessage, so a visitor can tell the two apart.
    virtual void visit(const PollReplyRXMessage& message) = 0;
    virtual void visit(const Brond1PollReplyRXMessage& message) = 0;
    virtual void visit(const MasterVersionRXMessage& message) = 0;
    virtual void visit(const TcpAliveRXMessage& message) = 0;
    virtual void visit(const FileDataRXMessage& message) = 0;
    virtual void visit(const SizedFileDataRXMessage& message) = 0;
    virtual void visit(const Brond5StatusRXMessage& message) = 0;
    virtual void visit(const UiStatusV2MinimalRXMessage& message) = 0;
    virtual void visit(const UiStatusV2ShortRXMessage& message) = 0;
    virtual void visit(const UiStatusV2RXMessage& message) = 0;
    virtual void visit(const ZoneStatusRXMessage& message) = 0;
    virtual void visit(const TcpGetSaltRXMessage& message) = 0;
    virtual void visit(const TcpAuthenticateRXMessage& message) = 0;
    virtual void visit(const Brond1LedPowerStateRXMessage& message) = 0;
    virtual void visit(const Brond1LedScenesStateRXMessage& message) = 0;
    virtual void visit(const Brond1LedZoneStateRXMessage& message) = 0;
    virtual void visit(const Brond1LedModeStateRXMessage& message) = 0;
    virtual void visit(const Brond1LedSliderStateRXMessage& message) = 0;
    virtual void visit(const Brond1AllLedOffRXMessage& message) = 0;
    virtual void visit(const Talvo7SceneStatusRXMessage& message) = 0;
    virtual void visit(const SceneStatusRXMessage& message) = 0;
    virtual void visit(const SceneNameRXMessage& message) = 0;
};

// Base of every decoded message. Messages are immutable once built and travel
// between threads as shared_ptr<const RXMessage>. Texts inside them came from
// a device and are plain data.
class RXMessage {
public:
    // Messages are destroyed through RXMessagePtr, a pointer to this base, so the destructor must
    // stay virtual.
    virtual ~RXMessage() = default;

    DeviceIdentifier deviceIdentifier() const { return deviceIdentifier_; }
    // Where a datagram came from; none for TCP.
    const std::optional<Ipv4Address>& senderAddress() const { return senderAddress_; }
    // The local interface a discovery reply arrived on; none for TCP and for
    // every other message.
    const std::optional<Ipv4Address>& receivingInterface() const { return receivingInterface_; }
    // Only the two discovery reply classes override this to true, so callers can pick them out
    // without dispatching on kind.
    virtual bool isPollReply() const { return false; }
    // Each concrete kind returns a string literal, so the view never dangles; text() uses it as
    // its prefix.
    virtual std::string_view className() const = 0;
    // Every concrete class overrides this with visitor.visit(*this), resolved by its own static
    // type; a subclass that only inherited accept would reach the visitor as its base.
    virtual void accept(RXMessageVisitor& visitor) const = 0;

    // Class name, identifier and addresses; never a password or a device text.
    virtual std::string text() const;

protected:
    // Protected, so only subclasses build messages; both addresses default to none, as for TCP.
    explicit RXMessage(DeviceIdentifier identifier,
                       std::optional<Ipv4Address> senderAddress = std::nullopt,
                       std::optional<Ipv4Address> receivingInterface = std::nullopt)
        : deviceIdentifier_(identifier),
          senderAddress_(senderAddress),
          receivingInterface_(receivingInterface) {}
    // Copying is left to subclasses and assignment is deleted, so a built message cannot be
    // overwritten in place.
    RXMessage(const RXMessage&) = default;
    RXMessage& operator=(const RXMessage&) = delete;

private:
    DeviceIdentifier deviceIdentifier_;
    std::optional<Ipv4Address> senderAddress_;
    std::optional<Ipv4Address> receivingInterface_;
};

using RXMessagePtr = std::shared_ptr<const RXMessage>;

// Discovery reply of every family but the Brond 1.
class PollReplyRXMessage final : public RXMessage {
public:
    // Values the decoder does not set keep these defaults: an empty name and zero numbers.
    struct Fields {
        std::string name;
        int firmwareVersion = 0;
        std::int64_t serial = 0;
        int tcpPort = 0;
    };
    // Fields is taken by value and moved in, so a temporary's name is not copied.
    PollReplyRXMessage(DeviceIdentifier identifier, Fields fields,
                       std::optional<Ipv4Address> senderAddress = std::nullopt,
                       std::optional<Ipv4Address> receivingInterface = std::nullopt)
        : RXMessage(identifier, senderAddress, receivingInterface), fields_(std::move(fields)) {}
    bool isPollReply() const override { return true; }
    std::string_view className() const override { return "PollReplyRXMessage"; }
    void accept(RXMessageVisitor& visitor) const override { visitor.visit(*this); }
    const std::string& name() const { return fields_.name; }
    int firmwareVersion() const { return fields_.firmwareVersion; }
    std::int64_t serial() const { return fields_.serial; }
    int tcpPort() const { return fields_.tcpPort; }

private:
    Fields fields_;
};

// Discovery reply of a Brond 1; it carries the device's own password, which
// never appears in a text form.
class Brond1PollReplyRXMessage final : public RXMessage {
public:
    // The password sits with the other fields; text() prints only the base's parts, so it never
    // reaches a log through that path.
    struct Fields {
        std::string name;
        std::string devicePassword;
        int firmwareVersion = 0;
        std::int64_t serial = 0;
    };
    Brond1PollReplyRXMessage(DeviceIdentifier identifier, Fields fields,
                             std::optional<Ipv4Address> senderAddress = std::nullopt,
                             std::optional<Ipv4Address> receivingInterface = std::nullopt)
        : RXMessage(identifier, senderAddress, receivingInterface), fields_(std::move(fields)) {}
    bool isPollReply() const override { return true; }
    std::string_view className() const override { return "Brond1PollReplyRXMessage"; }
    void accept(RXMessageVisitor& visitor) const override { visitor.visit(*this); }
    const std::string& name() const { return fields_.name; }
    const std::string& devicePassword() const { return fields_.devicePassword; }
    int firmwareVersion() const { return fields_.firmwareVersion; }
    std::int64_t serial() const { return fields_.serial; }

private:
    Fields fields_;
};

class MasterVersionRXMessage final : public RXMessage {
public:
    // Holds nothing beyond the identifier and sender; the constructor takes no receiving
    // interface, so that stays none.
    explicit MasterVersionRXMessage(DeviceIdentifier identifier,
                                    std::optional<Ipv4Address> senderAddress = std::nullopt)
        : RXMessage(identifier, senderAddress) {}
    std::string_view className() const override { return "MasterVersionRXMessage"; }
    void accept(RXMessageVisitor& visitor) const override { visitor.visit(*this); }
};

class TcpAliveRXMessage final : public RXMessage {
public:
    // Holds nothing beyond the identifier and sender, like MasterVersionRXMessage.
    explicit TcpAliveRXMessage(DeviceIdentifier identifier,
                               std::optional<Ipv4Address> senderAddress = std::nullopt)
        : RXMessage(identifier, senderAddress) {}
    std::string_view className() const override { return "TcpAliveRXMessage"; }
    void accept(RXMessageVisitor& visitor) const override { visitor.visit(*this); }
};

// One block of a file read from the device: always 512 data bytes, of which
// the data length says how many count.
class FileDataRXMessage : public RXMessage {
public:
    // The class is not final, so SizedFileDataRXMessage reuses these fields and accessors; a
    // visitRX handler for this class also receives those sized blocks.
    static constexpr std::size_t blockLength = 512;

    struct Fields {
        std::string path;
        bool isLastBlock = false;
        int dataLength = 0;
        Bytes data;
    };
    FileDataRXMessage(DeviceIdentifier identifier, Fields fields,
                      std::optional<Ipv4Address> senderAddress = std::nullopt)
        : RXMessage(identifier, senderAddress), fields_(std::move(fields)) {}
    std::string_view className() const override { return "FileDataRXMessage"; }
    void accept(RXMessageVisitor& visitor) const override { visitor.visit(*this); }
    const std::string& path() const { return fields_.path; }
    bool isLastBlock() const { return fields_.isLastBlock; }
    int dataLength() const { return fields_.dataLength; }
    const Bytes& data() const { return fields_.data; }

private:
    Fields fields_;
};

// A file block from a family whose blocks hold exactly the stated bytes.
class SizedFileDataRXMessage final : public FileDataRXMessage {
public:
    // Passes its Fields straight to the base; the two kinds differ only in class name and in which
    // visit overload accept calls.
    SizedFileDataRXMessage(DeviceIdentifier identifier, Fields fields,
                           std::optional<Ipv4Address> senderAddress = std::nullopt)
        : FileDataRXMessage(identifier, std::move(fields), senderAddress) {}
    std::string_view className() const override { return "SizedFileDataRXMessage"; }
    // Overridden again so a visitor receives the sized kind and not FileDataRXMessage.
    void accept(RXMessageVisitor& visitor) const override { visitor.visit(*this); }
};

// The LED and colour state of a Brond 5 panel.
class Brond5StatusRXMessage final : public RXMessage {
public:
    using LitScene = std::pair<LedScene, LedSceneType>;

    // litScene is none when litSceneOf matched the LED byte neither as a bit nor as a mask; the
    // three colour values are single raw bytes.
    struct Fields {
        std::optional<LitScene> litScene;
        std::uint8_t red = 0;
        std::uint8_t green = 0;
        std::uint8_t blue = 0;
    };
    // The identifier is always brond5A, so the constructor takes none; Fields is plain data and is
    // copied.
    explicit Brond5StatusRXMessage(Fields fields,
                                   std::optional<Ipv4Address> senderAddress = std::nullopt)
        : RXMessage(DeviceIdentifier::brond5A, senderAddress), fields_(fields) {}
    std::string_view className() const override { return "Brond5StatusRXMessage"; }
    void accept(RXMessageVisitor& visitor) const override { visitor.visit(*this); }
    const std::optional<LitScene>& litScene() const { return fields_.litScene; }
    std::uint8_t red() const { return fields_.red; }
    std::uint8_t green() const { return fields_.green; }
    std::uint8_t blue() const { return fields_.blue; }

    // The LED byte as a single lit scene, else as a level of lit scenes, else
    // none.
    static std::optional<LitScene> litSceneOf(std::uint8_t ledByte);

private:
    Fields fields_;
};

// The 27-byte display status of older firmware; nothing in it is used.
class UiStatusV2MinimalRXMessage final : public RXMessage {
public:
    // Carries only the identifier and sender.
    explicit UiStatusV2MinimalRXMessage(DeviceIdentifier identifier,
                                        std::optional<Ipv4Address> senderAddress = std::nullopt)
        : RXMessage(identifier, senderAddress) {}
    std::string_view className() const override { return "UiStatusV2MinimalRXMessage"; }
    void accept(RXMessageVisitor& visitor) const override { visitor.visit(*this); }
};

// The 30-byte display status; nothing in it is used.
class UiStatusV2ShortRXMessage final : public RXMessage {
public:
    // Carries only the identifier and sender.
    explicit UiStatusV2ShortRXMessage(DeviceIdentifier identifier,
                                      std::optional<Ipv4Address> senderAddress = std::nullopt)
        : RXMessage(identifier, senderAddress) {}
    std::string_view className() const override { return "UiStatusV2ShortRXMessage"; }
    void accept(RXMessageVisitor& visitor) const override { visitor.visit(*this); }
};

// The full display status of a Brond 3 panel.
class UiStatusV2RXMessage final : public RXMessage {
public:
    // screenCode and sceneState are optional, none when the wire number has no enumerator;
    // ledStatus starts as off.
    struct Fields {
        std::uint16_t displayNumber = 0;
        std::string firstDisplayText;
        std::uint8_t zoneNumber = 0;
        std::string secondDisplayText;
        std::optional<ScreenCode> screenCode;
        LedStatus ledStatus = LedStatus::off;
        std::optional<SceneState> sceneState;
    };
    UiStatusV2RXMessage(DeviceIdentifier identifier, Fields fields,
                        std::optional<Ipv4Address> senderAddress = std::nullopt)
        : RXMessage(identifier, senderAddress), fields_(std::move(fields)) {}
    std::string_view className() const override { return "UiStatusV2RXMessage"; }
    void accept(RXMessageVisitor& visitor) const override { visitor.visit(*this); }
    std::uint16_t displayNumber() const { return fields_.displayNumber; }
    const std::string& firstDisplayText() const { return fields_.firstDisplayText; }
    std::uint8_t zoneNumber() const { return fields_.zoneNumber; }
    const std::string& secondDisplayText() const { return fields_.secondDisplayText; }
    const std::optional<ScreenCode>& screenCode() const { return fields_.screenCode; }
    LedStatus ledStatus() const { return fields_.ledStatus; }
    const std::optional<SceneState>& sceneState() const { return fields_.sceneState; }

private:
    Fields fields_;
};

// Raw state of one zone's scene; 0xFFFF (0x0FFFFFFF or 0xFFFFFFFF for the
// colour) marks a value the family does not report.
class ZoneStatusRXMessage final : public RXMessage {
public:
    // Values are kept as read, with no range check here; only sceneState is interpreted, and it is
    // none for an unknown number.
    struct Fields {
        std::uint16_t zone = 0;
        std::uint16_t scene = 0;
        std::optional<SceneState> sceneState;
        std::uint16_t dimmer = 0;
        std::uint16_t speed = 0;
        std::uint32_t colour = 0;
        // The braces zero all four extra values when the decoder sets none.
        std::array<std::uint16_t, 4> extraValues{};
    };
    // Fields holds only numbers and an optional enum, so it is copied rather than moved.
    ZoneStatusRXMessage(DeviceIdentifier identifier, Fields fields,
                        std::optional<Ipv4Address> senderAddress = std::nullopt)
        : RXMessage(identifier, senderAddress), fields_(fields) {}
    std::string_view className() const override { return "ZoneStatusRXMessage"; }
    void accept(RXMessageVisitor& visitor) const override { visitor.visit(*this); }
    std::uint16_t zone() const { return fields_.zone; }
    std::uint16_t scene() const { return fields_.scene; }
    const std::optional<SceneState>& sceneState() const { return fields_.sceneState; }
    std::uint16_t dimmer() const { return fields_.dimmer; }
    std::uint16_t speed() const { return fields_.speed; }
    std::uint32_t colour() const { return fields_.colour; }
    // First to fourth extra value, in wire order.
    const std::array<std::uint16_t, 4>& extraValues() const { return fields_.extraValues; }

private:
    Fields fields_;
};

class TcpGetSaltRXMessage final : public RXMessage {
public:
    // The salt is taken by value and moved in, so a temporary's bytes are not copied.
    TcpGetSaltRXMessage(DeviceIdentifier identifier, std::int64_t messageId,
                        ResponseStatus responseStatus, Bytes salt,
                        std::optional<Ipv4Address> senderAddress = std::nullopt)
        : RXMessage(identifier, senderAddress),
          messageId_(messageId),
          responseStatus_(responseStatus),
          salt_(std::move(salt)) {}
    std::string_view className() const override { return "TcpGetSaltRXMessage"; }
    void accept(RXMessageVisitor& visitor) const override { visitor.visit(*this); }
    std::int64_t messageId() const { return messageId_; }
    ResponseStatus responseStatus() const { return responseStatus_; }
    const Bytes& salt() const { return salt_; }

private:
    std::int64_t messageId_;
    ResponseStatus responseStatus_;
    Bytes salt_;
};

class TcpAuthenticateRXMessage final : public RXMessage {
public:
    // Carries only the login result besides the identifier and sender.
    TcpAuthenticateRXMessage(DeviceIdentifier identifier, ResponseStatus responseStatus,
                             std::optional<Ipv4Address> senderAddress = std::nullopt)
        : RXMessage(identifier, senderAddress), responseStatus_(responseStatus) {}
    std::string_view className() const override { return "TcpAuthenticateRXMessage"; }
    void accept(RXMessageVisitor& visitor) const override { visitor.visit(*this); }
    ResponseStatus responseStatus() const { return responseStatus_; }

private:
    ResponseStatus responseStatus_;
};

// Base of the six Brond 1 LED reports; each starts with the panel's mode.
class Brond1LedRXMessage : public RXMessage {
public:
    // Every LED report answers this from the base, so a visitRX handler taking Brond1LedRXMessage
    // can read the mode of any of the six.
    Mode mode() const { return mode_; }

protected:
    // Protected, and with no className or accept of its own the class stays abstract; only the six
    // report classes build it.
    Brond1LedRXMessage(DeviceIdentifier identifier, Mode mode,
                       std::optional<Ipv4Address> senderAddress)
        : RXMessage(identifier, senderAddress), mode_(mode) {}

private:
    Mode mode_;
};

class Brond1LedPowerStateRXMessage final : public Brond1LedRXMessage {
public:
    Brond1LedPowerStateRXMessage(DeviceIdentifier identifier, Mode mode,
                                 std::optional<Ipv4Address> senderAddress = std::nullopt)
        : Brond1LedRXMessage(identifier, mode, senderAddress) {}
    std::string_view className() const override { return "Brond1LedPowerStateRXMessage"; }
    void accept(RXMessageVisitor& visitor) const override { visitor.visit(*this); }
};

class Brond1LedScenesStateRXMessage final : public Brond1LedRXMessage {
public:
    // Adds one raw 16-bit value to the mode.
    Brond1LedScenesStateRXMessage(DeviceIdentifier identifier, Mode mode,
                                  std::uint16_t litSceneBits,
                                  std::optional<Ipv4Address> senderAddress = std::nullopt)
        : Brond1LedRXMessage(identifier, mode, senderAddress), litSceneBits_(litSceneBits) {}
    std::string_view className() const override { return "Brond1LedScenesStateRXMessage"; }
    void accept(RXMessageVisitor& visitor) const override { visitor.visit(*this); }
    std::uint16_t litSceneBits() const { return litSceneBits_; }

private:
    std::uint16_t litSceneBits_;
};

class Brond1LedZoneStateRXMessage final : public Brond1LedRXMessage {
public:
    Brond1LedZoneStateRXMessage(DeviceIdentifier identifier, Mode mode, std::uint16_t zoneValue,
                                std::optional<Ipv4Address> senderAddress = std::nullopt)
        : Brond1LedRXMessage(identifier, mode, senderAddress), zoneValue_(zoneValue) {}
    std::string_view className() const override { return "Brond1LedZoneStateRXMessage"; }
    void accept(RXMessageVisitor& visitor) const override { visitor.visit(*this); }
    std::uint16_t zoneValue() const { return zoneValue_; }

private:
    std::uint16_t zoneValue_;
};

class Brond1LedModeStateRXMessage final : public Brond1LedRXMessage {
public:
    Brond1LedModeStateRXMessage(DeviceIdentifier identifier, Mode mode, LedState ledState,
                                std::optional<Ipv4Address> senderAddress = std::nullopt)
        : Brond1LedRXMessage(identifier, mode, senderAddress), ledState_(ledState) {}
    std::string_view className() const override { return "Brond1LedModeStateRXMessage"; }
    void accept(RXMessageVisitor& visitor) const override { visitor.visit(*this); }
    LedState ledState() const { return ledState_; }

private:
    LedState ledState_;
};

class Brond1LedSliderStateRXMessage final : public Brond1LedRXMessage {
public:
    Brond1LedSliderStateRXMessage(DeviceIdentifier identifier, Mode mode, std::uint16_t sliderLevel,
                                  std::optional<Ipv4Address> senderAddress = std::nullopt)
        : Brond1LedRXMessage(identifier, mode, senderAddress), sliderLevel_(sliderLevel) {}
    std::string_view className() const override { return "Brond1LedSliderStateRXMessage"; }
    void accept(RXMessageVisitor& visitor) const override { visitor.visit(*this); }
    std::uint16_t sliderLevel() const { return sliderLevel_; }

private:
    std::uint16_t sliderLevel_;
};

class Brond1AllLedOffRXMessage final : public Brond1LedRXMessage {
public:
    Brond1AllLedOffRXMessage(DeviceIdentifier identifier, Mode mode,
                             std::optional<Ipv4Address> senderAddress = std::nullopt)
        : Brond1LedRXMessage(identifier, mode, senderAddress) {}
    std::string_view className() const override { return "Brond1AllLedOffRXMessage"; }
    void accept(RXMessageVisitor& visitor) const override { visitor.visit(*this); }
};

// Scene state of a Talvo 7; the device numbers scenes 1..50 per zone in one
// code.
class Talvo7SceneStatusRXMessage final : public RXMessage {
public:
    // playState starts as stopped and the numbers as zero.
    struct Fields {
        std::uint16_t scene = 0;
        std::uint16_t zone = 0;
        // Talvo7SceneState::fromValue falls back to running for an unknown number, so this stopped
        // default shows only when the field is never assigned.
        Talvo7SceneState playState = Talvo7SceneState::stopped;
        std::uint16_t dimmer = 0;
        std::uint16_t speed = 0;
        std::uint32_t colour = 0;
    };
    // The identifier is always talvo7B, so the constructor takes none.
    explicit Talvo7SceneStatusRXMessage(Fields fields,
                                        std::optional<Ipv4Address> senderAddress = std::nullopt)
        : RXMessage(DeviceIdentifier::talvo7B, senderAddress), fields_(fields) {}
    std::string_view className() const override { return "Talvo7SceneStatusRXMessage"; }
    void accept(RXMessageVisitor& visitor) const override { visitor.visit(*this); }
    std::uint16_t scene() const { return fields_.scene; }
    std::uint16_t zone() const { return fields_.zone; }
    Talvo7SceneState playState() const { return fields_.playState; }
    std::uint16_t dimmer() const { return fields_.dimmer; }
    std::uint16_t speed() const { return fields_.speed; }
    std::uint32_t colour() const { return fields_.colour; }

private:
    Fields fields_;
};

// Kind of a scene status item (one byte on the wire).
class Status : public EnumClass<Status> {
public:
    enum Value : int {
        sceneState,
        dimmerValue,
        speedValue,
        colourValue,
        blackoutState,
        saturationValue,
        hueValue,
        extraColourValue,
        priorityValue,
        zoneIndex
    };
    QR_ENUM_VALUE_MEMBERS(Status)

    static constexpr std::string_view typeName = "Status";
    static constexpr std::array<std::string_view, 10> valueNames{
        "sceneState",      "dimmerValue", "speedValue",       "colourValue",   "blackoutState",
        "saturationValue", "hueValue",    "extraColourValue", "priorityValue", "zoneIndex"};
    // The numbers equal the ordinals, which lets fromValue skip a table search.
    static constexpr std::array<int, 10> numbers{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

    // The numbers equal the ordinals.
    static std::optional<Status> fromValue(long long value) {
        // Range-checked against count() before the cast, so no value outside 0..9 becomes an
        // enumerator: 9 gives zoneIndex, while 10 or -1 give none.
        if (value < 0 || value >= static_cast<long long>(count())) {
            return std::nullopt;
        }
        return Status(static_cast<Value>(value));
    }
};

// The values of a scene status report. Each kind is a small value type;
// StatusItem holds one of them, so a report is a single allocation.
struct SceneStateStatusItem {
    // Each item names its kind as a static member, which kindOf reads. StatusItem lists the
    // alternatives in Status order, but kindOf does not rely on that order.
    static constexpr Status::Value kind = Status::sceneState;
    SceneState state;
};

struct DimmerStatusItem {
    static constexpr Status::Value kind = Status::dimmerValue;
    std::uint16_t level = 0;
};

struct SpeedStatusItem {
    static constexpr Status::Value kind = Status::speedValue;
    std::uint16_t level = 0;
};

// Each colour channel 0..65535.
struct ColourStatusItem {
    static constexpr Status::Value kind = Status::colourValue;
    // Members run blue, green, red, so aggregate initialization takes them in that order.
    std::uint16_t blue = 0;
    std::uint16_t green = 0;
    std::uint16_t red = 0;
};

// Read past; the value is not used.
struct BlackoutStatusItem {
    // Empty: only the fact that the item was present remains.
    static constexpr Status::Value kind = Status::blackoutState;
};

// Read past; the value is not used.
struct SaturationStatusItem {
    static constexpr Status::Value kind = Status::saturationValue;
};

// Read past; the value is not used.
struct HueStatusItem {
    static constexpr Status::Value kind = Status::hueValue;
};

struct ExtraColourStatusItem {
    static constexpr Status::Value kind = Status::extraColourValue;
    std::uint16_t index = 0;
    std::uint16_t level = 0;
};

struct PriorityStatusItem {
    static constexpr Status::Value kind = Status::priorityValue;
    std::uint16_t priority = 0;
};

struct ZoneIndexStatusItem {
    static constexpr Status::Value kind = Status::zoneIndex;
    std::uint16_t zone = 0;
};

using StatusItem =
    std::variant<SceneStateStatusItem, DimmerStatusItem, SpeedStatusItem, ColourStatusItem,
                 BlackoutStatusItem, SaturationStatusItem, HueStatusItem, ExtraColourStatusItem,
                 PriorityStatusItem, ZoneIndexStatusItem>;

// std::visit calls the lambda with the alternative held, and its static kind becomes a Status; a
// DimmerStatusItem gives Status::dimmerValue. A new alternative without a kind member fails to
// compile here.
inline Status kindOf(const StatusItem& item) {
    return std::visit([](const auto& held) { return Status(held.kind); }, item);
}

// The state of one scene as a list of status items.
class SceneStatusRXMessage final : public RXMessage {
public:
    // Items are kept in the order given; several items of one kind are neither merged nor rejected
    // here.
    SceneStatusRXMessage(DeviceIdentifier identifier, std::uint16_t scene,
                         std::vector<StatusItem> items,
                         std::optional<Ipv4Address> senderAddress = std::nullopt)
        : RXMessage(identifier, senderAddress), scene_(scene), items_(std::move(items)) {}
    std::string_view className() const override { return "SceneStatusRXMessage"; }
    void accept(RXMessageVisitor& visitor) const override { visitor.visit(*this); }
    std::uint16_t scene() const { return scene_; }
    const std::vector<StatusItem>& items() const { return items_; }

private:
    std::uint16_t scene_;
    std::vector<StatusItem> items_;
};

// The name of one scene; scene 0xFFFF on the wire is none and carries no name.
class SceneNameRXMessage final : public RXMessage {
public:
    // scene and name are separate optionals; the constructor does not check that both are set or
    // both none.
    SceneNameRXMessage(DeviceIdentifier identifier, std::optional<std::uint16_t> scene,
                       std::optional<std::string> name,
                       std::optional<Ipv4Address> senderAddress = std::nullopt)
        : RXMessage(identifier, senderAddress), scene_(scene), name_(std::move(name)) {}
    std::string_view className() const override { return "SceneNameRXMessage"; }
    void accept(RXMessageVisitor& visitor) const override { visitor.visit(*this); }
    const std::optional<std::uint16_t>& scene() const { return scene_; }
    const std::optional<std::string>& name() const { return name_; }

private:
    std::optional<std::uint16_t> scene_;
    std::optional<std::string> name_;
};

namespace rxdetail {

// Merges the handlers into one type whose operator() overloads are all of theirs, so ordinary
// overload resolution picks the best handler for each kind.
template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

// Hands each kind to the handler that takes it, if any, and keeps its result.
template <typename Result, typename Handler>
class Dispatch final : public RXMessageVisitor {
public:
    // Keeps a reference, so the handler must outlive the dispatch; visitRX holds both as locals of
    // one call.
    explicit Dispatch(Handler& handler) : handler_(handler) {}

    // Each visit passes the message on with the static type of its own kind, so take sees the
    // exact class.
    void visit(const PollReplyRXMessage& message) override { take(message); }
    void visit(const Brond1PollReplyRXMessage& message) override { take(message); }
    void visit(const MasterVersionRXMessage& message) override { take(message); }
    void visit(const TcpAliveRXMessage& message) override { take(message); }
    // For a sized block, take first tries a handler of SizedFileDataRXMessage, then one of
    // FileDataRXMessage through the derived-to-base conversion.
    void visit(const FileDataRXMessage& message) override { take(message); }
    void visit(const SizedFileDataRXMessage& message) override { take(message); }
    void visit(const Brond5StatusRXMessage& message) override { take(message); }
    void visit(const UiStatusV2MinimalRXMessage& message) override { take(message); }
    void visit(const UiStatusV2ShortRXMessage& message) override { take(message); }
    void visit(const UiStatusV2RXMessage& message) override { take(message); }
    void visit(const ZoneStatusRXMessage& message) override { take(message); }
    void visit(const TcpGetSaltRXMessage& message) override { take(message); }
    void visit(const TcpAuthenticateRXMessage& message) override { take(message); }
    void visit(const Brond1LedPowerStateRXMessage& message) override { take(message); }
    void visit(const Brond1LedScenesStateRXMessage& message) override { take(message); }
    void visit(const Brond1LedZoneStateRXMessage& message) override { take(message); }
    void visit(const Brond1LedModeStateRXMessage& message) override { take(message); }
    void visit(const Brond1LedSliderStateRXMessage& message) override { take(message); }
    void visit(const Brond1AllLedOffRXMessage& message) override { take(message); }
    void visit(const Talvo7SceneStatusRXMessage& message) override { take(message); }
    void visit(const SceneStatusRXMessage& message) override { take(message); }
    void visit(const SceneNameRXMessage& message) override { take(message); }

    // For a void Result the body is empty. Otherwise the stored value is moved out, so a second
    // call gets a moved-from value.
    Result result() {
        if constexpr (!std::is_void_v<Result>) {
            return std::move(result_);
        }
    }

private:
    template <typename Kind>
    void take(const Kind& message) {
        // Checked per kind at compile time. A kind that no handler accepts, directly or through a
        // base, does nothing and leaves result_ at its default. A call that would be ambiguous
        // also counts as not invocable, so that kind is skipped too.
        if constexpr (std::is_invocable_v<Handler&, const Kind&>) {
            if constexpr (std::is_void_v<Result>) {
                handler_(message);
            } else {
                // The handler's return converts to Result on assignment; in rxMessageAs it is a
                // pointer to the message.
                result_ = handler_(message);
            }
        }
    }

    Handler& handler_;
    // monostate stands in for void so the member always exists. The braces value-initialize any
    // other Result, such as nullptr or an empty optional, which is what a message with no matching
    // handler returns.
    std::conditional_t<std::is_void_v<Result>, std::monostate, Result> result_{};
};

}  // namespace rxdetail

// The closed dispatch over the kinds of received messages: runs the one of
// `handlers` that takes the message's kind and returns its result, or a
// default Result when none does. A handler may take a base of a kind:
// FileDataRXMessage also takes the sized blocks, Brond1LedRXMessage every LED
// report; a handler of the exact kind goes first.
//   visitRX<std::optional<int>>(message,
//       [](const ZoneStatusRXMessage& status) { return status.zone(); },
//       [](const SceneStatusRXMessage& status) { return status.scene(); });
template <typename Result = void, typename... Handlers>
Result visitRX(const RXMessage& message, Handlers&&... handlers) {
    // decay_t stores each handler by value: lambdas passed as rvalues are moved in, lvalues
    // copied.
    rxdetail::Overloaded<std::decay_t<Handlers>...> handler{std::forward<Handlers>(handlers)...};
    rxdetail::Dispatch<Result, decltype(handler)> dispatch(handler);
    // accept calls the visit overload of the message's real kind, which runs take and stores any
    // result before result() reads it.
    message.accept(dispatch);
    return dispatch.result();
}

// The message as the given kind (or a class derived from it), else null.
template <typename Kind>
const Kind* rxMessageAs(const RXMessage& message) {
    // A handler of a base also accepts derived kinds, so rxMessageAs<FileDataRXMessage> returns
    // sized blocks too, and rxMessageAs<Brond1LedRXMessage> returns any LED report; other kinds
    // give nullptr.
    return visitRX<const Kind*>(message, [](const Kind& kind) { return &kind; });
}

// The same for a message that may be missing: null when it is.
template <typename Kind>
const Kind* rxMessageAs(const RXMessage* message) {
    // A null pointer gives nullptr without dispatching; otherwise the reference overload decides.
    return message != nullptr ? rxMessageAs<Kind>(*message) : nullptr;
}

}  // namespace qr
