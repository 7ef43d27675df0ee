#include "cloud/CloudAgent.hpp"

#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>

#include "cloud/CloudHttpClient.hpp"
#include "cloud/SecureTokenStore.hpp"
#include "device/log/Log.hpp"

namespace qr {
namespace {

std::string microsSinceEpoch() {
    return std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count());
}

void finish(const CloudAgent::Done& done) {
    if (done) {
        done();
    }
}

// The user of a reply of buildUserInfoRequest: "data", then "user".
CloudUser userOfReply(const QJsonObject& reply) {
    const QJsonValue data = reply.value(QLatin1String("data"));
    const QJsonValue user = data.toObject().value(QLatin1String("user"));
    if (!data.isObject() || !user.isObject()) {
        throw JsonReadError("The user info reply has no \"data\".\"user\" object");
    }
    return CloudUser::fromJson(user.toObject());
}

}  // namespace

std::shared_ptr<OAuthClient> createOAuthClient(
    const CloudSettings& settings, std::weak_ptr<HttpClient> platformClient,
    std::string accessToken, OAuthClient::RefreshCallback onRefreshed,
    std::optional<std::string> refreshToken, std::vector<std::string> scopes,
    std::optional<std::string> idToken, std::optional<std::int64_t> expirationMillis) {
    OAuthCredentials credentials{
        .accessToken = std::move(accessToken),
        .refreshToken = std::move(refreshToken),
        .idToken = std::move(idToken),
        .tokenEndpoint = serviceAddress(settings.identityServiceAddress, "oauth2/token"),
        .scopes = std::move(scopes),
        .expirationMillis = expirationMillis,
    };
    OAuthClient::Options options{
        .identifier = settings.clientIdentifier,
        .secret = settings.clientSecret,
        .delimiter = " ",
        .parser = parseTokenResponse,
    };
    return std::make_shared<OAuthClient>(
        std::move(credentials), std::move(options),
        std::make_shared<CloudHttpClient>(std::move(platformClient), settings),
        std::move(onRefreshed));
}

CloudAgent::CloudAgent(CloudSettings settings)
    : CloudAgent(std::move(settings), std::make_shared<SecureTokenStore>()) {}

CloudAgent::CloudAgent(CloudSettings settings, std::shared_ptr<TokenStore> secureStorage)
    : settings_(std::move(settings)),
      secureStorage_(std::move(secureStorage)),
      alive_(std::make_shared<int>(0)),
      network_(std::make_shared<NetworkHttpClient>(settings_.transferTimeoutMillis)) {}

CloudAgent::~CloudAgent() {
    alive_.reset();
    network_.reset();
}

void CloudAgent::send(APIRequest request, ResponseCallback done, bool allowRetry) {
    const std::shared_ptr<OAuthClient> client = client_;
    if (!client) {
        handleResponse(std::nullopt, std::move(request), allowRetry, nullptr, std::move(done));
        return;
    }
    HeaderList headers(request.headers.begin(), request.headers.end());
    std::string address = request.address;
    std::optional<FormFields> body = request.body;
    const RequestType type = request.type;
    ResponseHandler onReply = guarded([this, request = std::move(request), allowRetry, client,
                                       done = std::move(done)](HttpResult result) mutable {
        if (result.error) {
            handleFailure(result.error, std::move(done));
        } else {
            handleResponse(std::move(result.response), std::move(request), allowRetry, client,
                           std::move(done));
        }
    });
    if (type == RequestType::put) {
        client->put(std::move(address), std::move(headers), std::move(body), std::move(onReply));
    } else {
        client->get(std::move(address), std::move(headers), std::move(onReply));
    }
}

void CloudAgent::handleResponse(std::optional<HttpResponse> response, APIRequest request,
                                bool allowRetry, const std::shared_ptr<OAuthClient>& client,
                                ResponseCallback done) {
    const std::optional<int> status =
        response ? std::optional<int>(response->status) : std::nullopt;
    const std::string statusText = status ? std::to_string(*status) : "null";
    const std::string bodyText = response ? redactedBody(response->body) : "null";

    if (status == 200) {
        reportResult(response, status, ResultType::responseSuccess);
        done(std::move(response));
        return;
    }
    if (status == 401) {
        logError(tag, "Status code not authorized :" + statusText +
                          ", API all info response = " + bodyText);
        reportResult(std::nullopt, status, ResultType::responseNotAuthorized);
        if (!allowRetry || !client) {
            done(std::move(response));
            return;
        }
        // The refresh runs on the client that was refused; the repeated call
        // goes out on whichever client the agent holds by then.
        client->refreshCredentials(
            guarded([this, request = std::move(request),
                     done = std::move(done)](std::exception_ptr error) mutable {
                if (error) {
                    handleFailure(error, std::move(done));
                } else {
                    send(std::move(request), std::move(done), false);
                }
            }));
        return;
    }
    if (status == 429) {
        logError(tag, "Too many requests :" + statusText + ", API all info response = " + bodyText);
        reportResult(std::nullopt, status, ResultType::responseTooManyRequests);
        done(std::move(response));
        return;
    }
    logError(tag, "Status code not ok :" + statusText + ", API all info response = " + bodyText);
    reportResult(std::nullopt, status, ResultType::responseError);
    done(std::move(response));
}

void CloudAgent::handleFailure(std::exception_ptr error, ResponseCallback done) {
    std::string message = "Error ";
    std::string text = "unknown error";
    bool signOutAfter = true;
    try {
        std::rethrow_exception(error);
    } catch (const AuthorizationException& e) {
        message = "Authorization Failed ";
        text = errorText(e);
    } catch (const StateError& e) {
        message = "State Error ";
        text = errorText(e);
    } catch (const ExpirationException& e) {
        // Awaiting a refresh of credentials that cannot be refreshed would
        // fail the same way: treated like the state error.
        message = "Credentials expired ";
        text = errorText(e);
    } catch (const FormatException& e) {
        message = "Invalid OAuth response for refresh token";
        text = e.logText();
    } catch (const std::exception& e) {
        // Transport failures and transient refresh failures keep the tokens
        // for the next call.
        text = errorText(e);
        signOutAfter = false;
    } catch (...) {
        signOutAfter = false;
    }
    logError(tag, message, text);
    if (!signOutAfter) {
        done(std::nullopt);
        return;
    }
    signOut(SignOutOptions{.revoke = false},
            guarded([done = std::move(done)]() mutable { done(std::nullopt); }));
}

void CloudAgent::report(UserAccessState state) {
    if (onAccessState) {
        onAccessState(state);
    }
}

void CloudAgent::reportResult(const std::optional<HttpResponse>& response,
                              std::optional<int> status, ResultType type) {
    if (onResult) {
        onResult(response, status, type);
    }
}

std::shared_ptr<OAuthClient> CloudAgent::createClient(
    std::string accessToken, std::optional<std::string> refreshToken,
    std::optional<std::string> idToken, std::optional<std::int64_t> expirationMillis) {
    return createOAuthClient(settings_, network_, std::move(accessToken),
                             guarded([this](const OAuthCredentials& credentials) {
                                 onCredentialsRefreshed(credentials);
                             }),
                             std::move(refreshToken), scopes_, std::move(idToken),
                             expirationMillis);
}

CloudAgent::Step CloudAgent::storeStep(std::string key, std::optional<std::string> value) {
    return [this, key = std::move(key), value = std::move(value)](Done next) {
        auto then = guarded([next = std::move(next)](bool) { finish(next); });
        if (value) {
            secureStorage_->write(key, *value, std::move(then));
        } else {
            secureStorage_->remove(key, std::move(then));
        }
    };
}

void CloudAgent::runInOrder(std::vector<Step> steps, Done done) {
    auto all = std::make_shared<std::vector<Step>>(std::move(steps));
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    // The chain holds itself only weakly, so that it is freed when it ends.
    *next = [all, done = std::move(done),
             weakNext = std::weak_ptr<std::function<void(std::size_t)>>(next)](std::size_t i) {
        if (i == all->size()) {
            finish(done);
            return;
        }
        auto self = weakNext.lock();
        (*all)[i]([self, i] { (*self)(i + 1); });
    };
    (*next)(0);
}

void CloudAgent::storeTokens(std::string accessToken, std::optional<std::string> refreshToken,
                             bool fetchUser, Done done) {
    std::vector<Step> steps;
    if (fetchUser) {
        steps.push_back([this, accessToken](Done next) { fetchUserInfo(accessToken, next); });
    }
    steps.push_back(storeStep(cloudkeys::accessToken, accessToken));
    if (refreshToken) {
        steps.push_back(storeStep(cloudkeys::refreshToken, refreshToken));
    }
    runInOrder(std::move(steps), std::move(done));
}

void CloudAgent::onCredentialsRefreshed(const OAuthCredentials& credentials, Done done) {
    storeTokens(credentials.accessToken, credentials.refreshToken, false,
                guarded([this, done = std::move(done)] { rebuildClient(done); }));
}

void CloudAgent::rebuildClient(Done done) {
    if (client_ && !client_->credentials().accessToken.empty()) {
        const OAuthCredentials& current = client_->credentials();
        client_ = createClient(current.accessToken, current.refreshToken);
    }
    finish(done);
}

void CloudAgent::fetchUserInfo(std::string accessToken, Done done) {
    if (!client_) {
        finish(done);
        return;
    }
    send(buildUserInfoRequest(settings_, accessToken),
         guarded([this, done = std::move(done)](std::optional<HttpResponse> response) {
             if (!response) {
                 finish(done);
                 return;
             }
             const QJsonDocument doc =
                 QJsonDocument::fromJson(QByteArray::fromStdString(response->body));
             if (!doc.isObject()) {
                 logError(tag, "Unable to get user info");
                 finish(done);
                 return;
             }
             try {
                 user_ = userOfReply(doc.object());
             } catch (const std::exception& e) {
                 logError(tag, "Unable to get user info : ", e);
                 finish(done);
                 return;
             }
             const CloudUser& user = *user_;
             std::optional<std::string> role;
             if (user.role) {
                 role = std::string(user.role->jsonText());
             }
             runInOrder({storeStep(cloudkeys::uid, user.uid),
                         storeStep(cloudkeys::displayName, user.displayName),
                         storeStep(cloudkeys::email, user.email), storeStep(cloudkeys::role, role)},
                        done);
         }));
}

void CloudAgent::signOut(SignOutOptions options, Done done) {
    if (options.revoke && client_) {
        // Its outcome does not matter; the local sign-out goes on meanwhile.
        send(buildSignOutRequest(settings_, client_->credentials().accessToken, scopes_,
                                 microsSinceEpoch()),
             [](std::optional<HttpResponse>) {});
    }
    loggedIn_ = false;
    report(UserAccessState::loggedOut);
    // Clearing the sign-in window's browsing data belongs here, once there is
    // a window.
    closeClient();
    user_.reset();
    deleteStoredUser(std::move(done));
}

void CloudAgent::closeClient() {
    if (client_) {
        client_->close();
        client_.reset();
    }
}

void CloudAgent::deleteStoredUser(Done done) {
    std::vector<Step> steps;
    for (const char* key : {cloudkeys::accessToken, cloudkeys::refreshToken, cloudkeys::uid,
                            cloudkeys::displayName, cloudkeys::email, cloudkeys::role}) {
        steps.push_back(storeStep(key, std::nullopt));
    }
    runInOrder(std::move(steps), std::move(done));
}

}  // namespace qr
