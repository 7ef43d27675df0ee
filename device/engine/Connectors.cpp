/*
 * Drives the connection of one device, one step per pass of the processor's loop, with its state
 * kept between passes. Connector accepts a Brond 1 once its password matches a record of that
 * device and a UDP device at once. A TCP device waits for its link and then, when the device needs
 * login, for a salt and an authentication built from it. CloudConnector opens the web socket, asks
 * for remote control to start and keeps other remote events until the start reply. Handing over
 * the device and the disconnect calls destroy the connector, so nothing of it is touched after
 * them.
 */
#include "device/engine/Connectors.hpp"

#include "device/engine/RemoteAgentProcessor.hpp"
#include "device/model/DeviceClasses.hpp"

namespace qr {

Connector::Connector(RemoteAgentProcessor& processor, std::unique_ptr<Device> device,
                     std::optional<std::string> password)
    : processor_(processor),
      device_(std::move(device)),
      password_(std::move(password)),
      timer_(ElapsedTimer::startedNow(processor.clock())) {}

Connector::~Connector() = default;

// The first pass in start begins the connection. Later passes in start only retry a Brond 1 whose
// record was not found yet. For a TCP device they do nothing until the link callback moves the
// state on.
void Connector::step(const RXMessagePtr& message) {
    switch (state_) {
        case ConnectorState::start:
            if (!started_) {
                started_ = true;
                connect();
            } else if (awaitingBrond1Record_) {
                checkBrond1Password();
            }
            break;
        case ConnectorState::awaitingSalt:
            onSalt(message);
            break;
        case ConnectorState::awaitingAuth:
            onAuthentication(message);
            break;
    }
}

void Connector::fail(const std::exception& error) {
    processor_.reportError("Error attempting to connect to " + device_->text() + " ", true, true,
                           &error);
}

void Connector::connect() {
    try {
        // Any earlier connection is torn down before this device is announced as connecting.
        processor_.disconnect(true, false);
        processor_.sendEvent(Event::deviceConnecting, std::nullopt, std::nullopt, device_.get());
        if (dynamic_cast<const Brond1Device*>(device_.get())) {
            // Restarted here so the 10 s wait for a discovered record counts from this connect.
            timer_.restart();
            checkBrond1Password();
        } else if (dynamic_cast<const UdpDevice*>(device_.get())) {
            onConnected();
        } else if (const auto* tcpDevice = dynamic_cast<const TcpDevice*>(device_.get())) {
            processor_.tcp().connect(
                tcpDevice->address(), static_cast<std::uint16_t>(tcpDevice->port()),
                tcpDevice->receivingInterface(), alive_.guard([this](std::exception_ptr failure) {
                    // Only the connector still in charge may go on.
                    if (processor_.state() != ProcessorState::connecting) {
                        return;
                    }
                    try {
                        // A link failure is rethrown so it takes the same catch path as a failure
                        // thrown by requestSalt.
                        if (failure) {
                            std::rethrow_exception(failure);
                        }
                        requestSalt();
                    } catch (const std::exception& error) {
                        fail(error);
                    }
                }));
        } else {
            throw std::invalid_argument("Only local devices are connected here");
        }
    } catch (const std::exception& error) {
        fail(error);
    }
}

void Connector::checkBrond1Password() {
    const auto& brond = dynamic_cast<const Brond1Device&>(*device_);
    const std::optional<std::string_view> entered =
        password_ ? std::optional<std::string_view>(*password_) : std::nullopt;
    const Brond1Device* known = &brond;
    if (!brond.isPasswordKnown()) {
        // A record rebuilt from storage does not know the device's password:
        // check against the record discovery made of the same device.
        known = processor_.discoveredDevices().findBrond1BySerial(brond.serial());
        // Not discovered yet: awaitingBrond1Record_ stays set so each later start pass retries.
        // Once 10 s have passed it falls through with known null, which is reported as a wrong
        // password.
        if (!known) {
            awaitingBrond1Record_ = true;
            bool timedOut = false;
            timer_.runIfElapsed(replyDeadlineMillis, [&timedOut] { timedOut = true; });
            if (!timedOut) {
                return;
            }
        }
    }
    awaitingBrond1Record_ = false;
    if (known && known->passwordMatches(entered)) {
        onConnected();
        return;
    }
    // Copied to a local reference because the disconnect below destroys this connector and its
    // members with it.
    RemoteAgentProcessor& processor = processor_;
    processor.sendEvent(Event::responseStatusInvalidLoginPassword, std::nullopt, std::nullopt,
                        device_.get());
    processor.disconnect(false, true, ProcessorState::disconnected);  // destroys this connector
}

void Connector::requestSalt() {
    // A device without login counts as connected as soon as its link is up.
    if (!device_->needsLogin()) {
        onConnected();
        return;
    }
    // The receive queues are cleared so a leftover message cannot be taken for the salt reply, and
    // the 10 s wait counts from this request.
    processor_.clearReceiveQueues();
    processor_.sendTX(std::make_shared<TcpGetSaltTXMessage>(device_->identifier()), device_.get());
    state_ = ConnectorState::awaitingSalt;
    timer_.restart();
}

void Connector::onSalt(const RXMessagePtr& message) {
    // Login replies count only from the TCP link: a datagram carries a sender.
    const auto* salt = rxMessageAs<TcpGetSaltRXMessage>(message.get());
    // A salt reply with a sender came as a datagram and is ignored like any other message, leaving
    // only the deadline check below.
    if (salt && !salt->senderAddress()) {
        if (salt->responseStatus() == ResponseStatus::noError) {
            // The salt and the reply's message id go into the authentication request together with
            // the entered password, if any.
            processor_.sendTX(
                std::make_shared<TcpAuthenticateTXMessage>(device_->identifier(), salt->salt(),
                                                           password_, salt->messageId()),
                device_.get());
            state_ = ConnectorState::awaitingAuth;
            timer_.restart();
        } else {
            // A failing status becomes its matching event. The processor reference is taken first
            // because the disconnect destroys this connector.
            RemoteAgentProcessor& processor = processor_;
            processor.sendEvent(Event::fromResponseStatus(salt->responseStatus()));
            processor.disconnect(true, true, ProcessorState::disconnected);
        }
        return;
    }
    // Reached on every pass without a valid reply, including passes with no message, so the
    // timeout is reported even when nothing arrives.
    timer_.runIfElapsed(replyDeadlineMillis, [this] {
        processor_.reportError("Timed out waiting for salt", true, true, nullptr,
                               Event::errorTimeout);
    });
}

void Connector::onAuthentication(const RXMessagePtr& message) {
    const auto* auth = rxMessageAs<TcpAuthenticateRXMessage>(message.get());
    if (auth && !auth->senderAddress()) {
        if (auth->responseStatus() == ResponseStatus::noError) {
            onConnected();
        } else {
            RemoteAgentProcessor& processor = processor_;
            processor.sendEvent(Event::fromResponseStatus(auth->responseStatus()), std::nullopt,
                                std::nullopt, device_.get());
            processor.disconnect(true, true, ProcessorState::disconnected);
        }
        return;
    }
    timer_.runIfElapsed(replyDeadlineMillis, [this] {
        processor_.reportError("Timed out waiting for authorisation", true, true, nullptr,
                               Event::errorTimeout);
    });
}

void Connector::onConnected() {
    // Hands the device to the engine; this connector is gone afterwards.
    processor_.completeConnection(std::move(device_));
}

CloudConnector::CloudConnector(RemoteAgentProcessor& processor, std::unique_ptr<Device> device,
                               std::string url, std::string path, std::string token)
    : processor_(processor),
      device_(std::move(device)),
      url_(std::move(url)),
      path_(std::move(path)),
      token_(std::move(token)),
      timer_(ElapsedTimer::startedNow(processor.clock())) {}

// Only the first pass in start connects. After requestRemoteStart every pass, with or without an
// event, goes to onRemoteEvent.
void CloudConnector::step(const RemoteEventPtr& event) {
    if (state_ == CloudConnectorState::start) {
        if (!started_) {
            started_ = true;
            connect();
        }
    } else {
        onRemoteEvent(event);
    }
}

void CloudConnector::connect() {
    try {
        processor_.disconnect(true, false);
        processor_.sendEvent(Event::deviceConnecting, std::nullopt, std::nullopt, device_.get());
        processor_.webSocket().open(path_, token_, url_);
        requestRemoteStart();
    } catch (const std::exception& error) {
        processor_.reportError("Error attempting to connect to cloud device", true, true, &error);
    }
}

void CloudConnector::requestRemoteStart() {
    // The remote queues are cleared so an older reply cannot count for this start, and the 10 s
    // wait counts from here.
    processor_.clearRemoteQueues();
    // Sent as soon as the link is up: the client holds it until then.
    processor_.sendRemoteRequest(SimpleRequest(ControlEvent::remoteControlStart));
    state_ = CloudConnectorState::awaitingRemoteStart;
    timer_.restart();
}

void CloudConnector::onRemoteEvent(const RemoteEventPtr& event) {
    if (const auto* reply = dynamic_cast<const RemoteStartReply*>(event.get())) {
        const RemoteStartStatus& status = reply->status();
        // Both flags must compare equal to true. Any other reply is a failure, told apart only by
        // its error kind.
        if (status.isStarted == true && status.isAuthentificated == true) {
            onStarted();
            return;
        }
        RemoteAgentProcessor& processor = processor_;
        const auto& error = reply->error();
        // Bad device credentials get the same invalid-password event as a failed local login.
        if (error && error->kind == CloudErrorType::deviceBadCredentials) {
            processor.sendEvent(Event::responseStatusInvalidLoginPassword, std::nullopt,
                                std::nullopt, device_.get());
            processor.disconnect(true, true, ProcessorState::disconnected);
            return;
        }
        // Any other failure is reported as a CloudException carrying the error's message, or an
        // empty text when there is none.
        const Error failure("CloudException",
                            error && error->message ? *error->message : std::string());
        processor.reportError("Error attempting to connect to cloud device", true, true, &failure);
        return;
    }
    // Events that arrive before the start reply are kept and handed over with the device; an empty
    // pass only checks the deadline.
    if (event) {
        queuedEvents_.push_back(event);
    }
    timer_.runIfElapsed(replyDeadlineMillis, [this] {
        processor_.reportError("Timed out waiting for remote start", true, true, nullptr,
                               Event::errorTimeout);
    });
}

void CloudConnector::onStarted() {
    // Hands the device to the engine; this connector is gone afterwards.
    const std::vector<RemoteEventPtr> queued = std::move(queuedEvents_);
    processor_.completeCloudConnection(std::move(device_), queued);
}

}  // namespace qr
