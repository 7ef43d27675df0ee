#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/base/EnumClass.hpp"
#include "device/protocol/ProtocolValues.hpp"
#include "device/remote/RemoteMessage.hpp"
#include "device/showmap/SceneRuntimeState.hpp"
#include "device/showmap/Zone.hpp"

namespace qr {

// Error kinds of the remote agent, by the code text it names them with.
class CloudErrorType : public EnumClass<CloudErrorType> {
public:
    enum Value : int {
        deviceUsedByOtherApp,
        authUserForbidden,
        deviceBadCredentials,
        requestLimitReached,
        subscriptionLimitReached,
    };
    QR_ENUM_VALUE_MEMBERS(CloudErrorType)

    static constexpr std::string_view typeName = "CloudErrorType";
    static constexpr std::array<std::string_view, 5> valueNames{
        "deviceUsedByOtherApp", "authUserForbidden", "deviceBadCredentials", "requestLimitReached",
        "subscriptionLimitReached"};

    std::string_view code() const { return codes[static_cast<std::size_t>(ordinal())]; }

    // An absent code counts as the empty text, which names no kind.
    static std::optional<CloudErrorType> fromCode(std::optional<std::string_view> code) {
        const std::string_view text = code.value_or(std::string_view());
        return findFirst([text](const CloudErrorType& kind) { return kind.code() == text; });
    }

private:
    static constexpr std::array<std::string_view, 5> codes{
        "E_WRB_JS_DEVICE_BY_APP", "E_AUTH_USER_FORBIDDEN", "E_WRB_JS_DEVICE_BAD_CREDS",
        "E_RCL_LIMIT_REACHED", "E_SUBSCRIPTION_LIMIT_REACHED"};
};

class SceneModifierMode : public EnumClass<SceneModifierMode> {
public:
    enum Value : int { specificToScene, specificToZone, global };
    QR_ENUM_VALUE_MEMBERS(SceneModifierMode)

    static constexpr std::string_view typeName = "SceneModifierMode";
    static constexpr std::array<std::string_view, 3> valueNames{"specificToScene", "specificToZone",
                                                                "global"};
    static constexpr std::array<int, 3> numbers{0, 1, 2};

    static std::optional<SceneModifierMode> fromValue(long long value) {
        return firstWithNumber(value);
    }
};

// The error object of a command reply. Texts came from the agent and are plain data.
struct RemoteError {
    std::optional<CloudErrorType> kind;
    std::optional<std::string> message;

    friend bool operator==(const RemoteError&, const RemoteError&) = default;
};

struct RemoteStartStatus {
    std::optional<bool> isStarted;
    std::optional<bool> isAuthentificated;

    friend bool operator==(const RemoteStartStatus&, const RemoteStartStatus&) = default;
};

// One scene's values as the agent sends them: 16-bit levels, speed 0 to 6000,
// 16-bit colour channels. The main side scales them.
struct RemoteSceneValues {
    SceneState sceneState = SceneState::stopped;
    int dimmerValue = 0;
    int speedValue = 0;
    int priorityValue = 0;
    std::vector<int> colorValue;
    // Index = position in the agent's list; a none value was sent as null.
    std::vector<ExtraColourValue> extraColors;

    friend bool operator==(const RemoteSceneValues&, const RemoteSceneValues&) = default;
};

struct SceneStatusEntry {
    int sceneIndex = 0;
    RemoteSceneValues values;

    friend bool operator==(const SceneStatusEntry&, const SceneStatusEntry&) = default;
};

class SceneCommandReply;
class SceneValueReply;
class SetColorReply;
class RemoteStartReply;
class ZoneMapEvent;
class ZonesEvent;
class RemoteStatusEvent;
class ScenesStatusEvent;
class ConnectionClosedEvent;
class QuotasEvent;
class ControllerStateChangeEvent;
class SceneModifierModeEvent;
class RoomInfosEvent;

// One operation for each event and reply the decoder makes: a new kind does
// not compile until everything that takes remote events has an answer to it.
class RemoteEventVisitor {
public:
    virtual ~RemoteEventVisitor() = default;
    virtual void visit(const SceneCommandReply& reply) = 0;
    virtual void visit(const SceneValueReply& reply) = 0;
    virtual void visit(const SetColorReply& reply) = 0;
    virtual void visit(const RemoteStartReply& reply) = 0;
    virtual void visit(const ZoneMapEvent& event) = 0;
    virtual void visit(const ZonesEvent& event) = 0;
    virtual void visit(const RemoteStatusEvent& event) = 0;
    virtual void visit(const ScenesStatusEvent& event) = 0;
    virtual void visit(const ConnectionClosedEvent& event) = 0;
    virtual void visit(const QuotasEvent& event) = 0;
    virtual void visit(const ControllerStateChangeEvent& event) = 0;
    virtual void visit(const SceneModifierModeEvent& event) = 0;
    virtual void visit(const RoomInfosEvent& event) = 0;
};

// Base of every decoded remote event and reply.
class RemoteEvent : public RemoteMessage {
public:
    virtual void accept(RemoteEventVisitor& visitor) const = 0;

protected:
    RemoteEvent() = default;
};

using RemoteEventPtr = std::shared_ptr<const RemoteEvent>;

// A reply to one of our commands: [error or null, result].
class RemoteReply : public RemoteEvent {
public:
    const std::optional<RemoteError>& error() const { return error_; }

protected:
    explicit RemoteReply(std::optional<RemoteError> error) : error_(std::move(error)) {}

private:
    std::optional<RemoteError> error_;
};

// Reply to a scene start, stop, pause, resume or reset.
class SceneCommandReply final : public RemoteReply {
public:
    explicit SceneCommandReply(std::optional<RemoteError> error) : RemoteReply(std::move(error)) {}
    void accept(RemoteEventVisitor& visitor) const override { visitor.visit(*this); }
};

// Reply to a dimmer, extra colour, hue, saturation or speed command.
class SceneValueReply final : public RemoteReply {
public:
    explicit SceneValueReply(std::optional<RemoteError> error) : RemoteReply(std::move(error)) {}
    void accept(RemoteEventVisitor& visitor) const override { visitor.visit(*this); }
};

class SetColorReply final : public RemoteReply {
public:
    explicit SetColorReply(std::optional<RemoteError> error) : RemoteReply(std::move(error)) {}
    void accept(RemoteEventVisitor& visitor) const override { visitor.visit(*this); }
};

// Reply to "remoteControl::start". It always carries an error record; after a
// success that record has neither kind nor message.
class RemoteStartReply final : public RemoteReply {
public:
    RemoteStartReply(RemoteError error, RemoteStartStatus status)
        : RemoteReply(std::move(error)), status_(status) {}
    void accept(RemoteEventVisitor& visitor) const override { visitor.visit(*this); }
    const RemoteStartStatus& status() const { return status_; }

private:
    RemoteStartStatus status_;
};

// Reply to "remoteControl::readZoneMap".
class ZoneMapEvent final : public RemoteEvent {
public:
    explicit ZoneMapEvent(std::vector<Zone> zones) : zones_(std::move(zones)) {}
    void accept(RemoteEventVisitor& visitor) const override { visitor.visit(*this); }
    const std::vector<Zone>& zones() const { return zones_; }

private:
    std::vector<Zone> zones_;
};

class ZonesEvent final : public RemoteEvent {
public:
    void accept(RemoteEventVisitor& visitor) const override { visitor.visit(*this); }
};

class RemoteStatusEvent final : public RemoteEvent {
public:
    explicit RemoteStatusEvent(bool showUpdated) : showUpdated_(showUpdated) {}
    void accept(RemoteEventVisitor& visitor) const override { visitor.visit(*this); }
    bool showUpdated() const { return showUpdated_; }

private:
    bool showUpdated_;
};

// Entries in the order of the agent's object keys; the main side walks them
// by position.
class ScenesStatusEvent final : public RemoteEvent {
public:
    explicit ScenesStatusEvent(std::vector<SceneStatusEntry> scenes) : scenes_(std::move(scenes)) {}
    void accept(RemoteEventVisitor& visitor) const override { visitor.visit(*this); }
    const std::vector<SceneStatusEntry>& scenes() const { return scenes_; }

private:
    std::vector<SceneStatusEntry> scenes_;
};

class ConnectionClosedEvent final : public RemoteEvent {
public:
    void accept(RemoteEventVisitor& visitor) const override { visitor.visit(*this); }
};

class QuotasEvent final : public RemoteEvent {
public:
    void accept(RemoteEventVisitor& visitor) const override { visitor.visit(*this); }
};

class ControllerStateChangeEvent final : public RemoteEvent {
public:
    void accept(RemoteEventVisitor& visitor) const override { visitor.visit(*this); }
};

class SceneModifierModeEvent final : public RemoteEvent {
public:
    void accept(RemoteEventVisitor& visitor) const override { visitor.visit(*this); }
};

class RoomInfosEvent final : public RemoteEvent {
public:
    explicit RoomInfosEvent(int socketsCount) : socketsCount_(socketsCount) {}
    void accept(RemoteEventVisitor& visitor) const override { visitor.visit(*this); }
    int socketsCount() const { return socketsCount_; }

private:
    int socketsCount_;
};

}  // namespace qr
