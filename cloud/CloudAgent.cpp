/*
 * Keeps one user's cloud session: signing in through a web view window and an AuthorizationGrant,
 * restoring a session from tokens in secure storage, sending API requests through an OAuthClient,
 * and signing out. client_ is the OAuthClient in use; it is replaced on sign-in, on restore and
 * after each credentials refresh, and each request keeps the one that was current when it was
 * sent. Multi-step asynchronous work is chained as Steps that runInOrder runs one after another.
 * The counters signInsStarted_ and webViewNumber_ let late replies from an earlier sign-in,
 * restore or window recognise that they are stale and do nothing.
 */
#include "cloud/CloudAgent.hpp"

#include <QJsonObject>
#include <QTimer>

#include <chrono>

#include "cloud/CloudHttpClient.hpp"
#include "cloud/NetworkHttpClient.hpp"
#include "core/SecureStorage.hpp"
#include "device/log/Log.hpp"

namespace qr {
namespace {

// The current time as a decimal count of microseconds since the epoch, passed to
// buildSignOutRequest.
std::string microsSinceEpoch() {
    return std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count());
}

// Tolerates an empty Done, so every caller may pass none.
void finish(const CloudAgent::Done& done) {
    if (done) {
        done();
    }
}

// The user of a reply of buildUserInfoRequest: "data", then "user".
CloudUser userOfReply(const QJsonObject& reply) {
    // A "data" that is not an object gives an empty object here, so "user" is then undefined and
    // the check below throws.
    const QJsonValue data = reply.value(QLatin1String("data"));
    const QJsonValue user = data.toObject().value(QLatin1String("user"));
    if (!data.isObject() || !user.isObject()) {
        throw JsonReadError("The user info reply has no \"data\".\"user\" object");
    }
    return CloudUser::fromJson(user.toObject());
}

}  // namespace

// Each dynamic part is percent-encoded before it is appended. The access token rides in the query.
std::string accountDeletionUrl(const CloudSettings& settings, std::string_view accessToken,
                               std::string_view redirectUri) {
    return settings.accountDeletionAddress + "delete-account/" +
           "?token=" + percentEncode(accessToken) +
           "&client_id=" + percentEncode(settings.clientIdentifier) +
           "&redirect_uri=" + percentEncode(redirectUri);
}

std::shared_ptr<OAuthClient> createOAuthClient(
    const CloudSettings& settings, std::weak_ptr<HttpClient> platformClient,
    std::string accessToken, OAuthClient::RefreshCallback onRefreshed,
    std::optional<std::string> refreshToken, std::vector<std::string> scopes,
    std::optional<std::string> idToken, std::optional<std::int64_t> expirationMillis) {
    // The token endpoint is derived from the identity service address, not taken from the caller.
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
        // The identity service takes a refresh at an address of its own, as
        // a code grant.
        .codeGrantRefresh =
            OAuthClient::CodeGrantRefresh{
                .address = serviceAddress(settings.identityServiceAddress, "oauth2/token/refresh"),
                .redirectUri = settings.redirectUri,
            },
    };
    // The platform client is wrapped in a CloudHttpClient, and the OAuthClient sends through that
    // wrapper.
    return std::make_shared<OAuthClient>(
        std::move(credentials), std::move(options),
        std::make_shared<CloudHttpClient>(std::move(platformClient)), std::move(onRefreshed));
}

CloudAgent::CloudAgent(CloudSettings settings) : CloudAgent(std::move(settings), nullptr) {}

// When no store is given, a default SecureStorage is created, so secureStorage_ is never null.
CloudAgent::CloudAgent(CloudSettings settings, std::shared_ptr<SecretStore> secureStorage,
                       std::shared_ptr<WebViewFacility> webViews)
    : settings_(std::move(settings)),
      secureStorage_(secureStorage ? std::move(secureStorage) : std::make_shared<SecureStorage>()),
      webViews_(std::move(webViews)),
      network_(std::make_shared<NetworkHttpClient>(settings_.transferTimeoutMillis)) {}

CloudAgent::~CloudAgent() {
    // alive_ is revoked first, so the window's navigation handler, which checks it, does nothing
    // while the window closes below.
    alive_.revoke();
    if (webViewWindow_) {
        webViewWindow_->close();
        webViewWindow_.reset();
    }
    network_.reset();
}

void CloudAgent::send(APIRequest request, ResponseCallback done, bool allowRetry) {
    // A local copy of client_ is used, so a replacement during the request does not change which
    // client its reply refers to.
    const std::shared_ptr<OAuthClient> client = client_;
    if (!client) {
        // Without a client, no request is sent. The missing response falls through handleResponse
        // to the generic branch, which logs status "null", reports responseError and calls `done`
        // with nullopt.
        handleResponse(std::nullopt, std::move(request), allowRetry, nullptr, std::move(done));
        return;
    }
    // The address, headers, body and type are copied out first, because `request` is moved into
    // the reply handler below.
    HeaderList headers(request.headers.begin(), request.headers.end());
    std::string address = request.address;
    std::optional<FormFields> body = request.body;
    const RequestType type = request.type;
    // The reply handler keeps the sending client, so a 401 refreshes the client that was refused.
    ResponseHandler onReply = guarded([this, request = std::move(request), allowRetry, client,
                                       done = std::move(done)](HttpResult result) mutable {
        if (result.error) {
            handleFailure(result.error, std::move(done));
        } else {
            handleResponse(std::move(result.response), std::move(request), allowRetry, client,
                           std::move(done));
        }
    });
    // Only put requests carry the body; every other type is sent as a get.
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

    // Comparing an optional status with a number is false when the status is absent, so no
    // response never counts as 200, 401 or 429.
    if (status == 200) {
        reportResult(response, status, ResultType::responseSuccess);
        done(std::move(response));
        return;
    }
    if (status == 401) {
        logError(tag, "Status code not authorized :" + statusText +
                          ", API all info response = " + bodyText);
        reportResult(std::nullopt, status, ResultType::responseNotAuthorized);
        // The repeated call passes allowRetry false, so each request gets at most one refresh and
        // retry.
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
                    // The retry goes out with allowRetry false, so a second 401 is passed to
                    // `done` instead of looping.
                    send(std::move(request), std::move(done), false);
                }
            }));
        return;
    }
    // A 429 is passed on without a retry.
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
        // The specific kinds are caught before std::exception, so they pick their message and keep
        // signOutAfter true.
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
    // With revoke false, no request goes out: the sign-out is local only, and `done` gets nullopt
    // when it has finished.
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

// The new client's refresh callback leads to onCredentialsRefreshed, and the scopes are the
// agent's current scopes_.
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
    // A present value is written and nullopt removes the key. The store's success flag is ignored,
    // so a failed write still moves the chain on.
    return [this, key = std::move(key), value = std::move(value)](Done next) {
        auto then = guarded([next = std::move(next)](bool) { finish(next); });
        if (value) {
            secureStorage_->write(key, *value, std::move(then));
        } else {
            secureStorage_->remove(key, std::move(then));
        }
    };
}

void CloudAgent::readStored(std::vector<std::string> keys, std::function<void(StoredValues)> done) {
    // The reads share one map and run one at a time; a key with no stored value is simply missing
    // from the map.
    auto values = std::make_shared<StoredValues>();
    std::vector<Step> steps;
    for (std::string& key : keys) {
        steps.push_back([this, values, key = std::move(key)](Done next) {
            secureStorage_->read(
                key,
                guarded([values, key, next = std::move(next)](std::optional<std::string> value) {
                    if (value) {
                        values->emplace(key, std::move(*value));
                    }
                    finish(next);
                }));
        });
    }
    runInOrder(std::move(steps), [values, done = std::move(done)] { done(std::move(*values)); });
}

void CloudAgent::runInOrder(std::vector<Step> steps, Done done) {
    // An empty step list calls `done` at once. With three steps, step 0 gets a continuation that
    // calls index 1, and so on; at index 3 `done` runs.
    auto all = std::make_shared<std::vector<Step>>(std::move(steps));
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    // The chain holds itself only weakly, so that it is freed when it ends.
    *next = [all, done = std::move(done),
             weakNext = std::weak_ptr<std::function<void(std::size_t)>>(next)](std::size_t i) {
        if (i == all->size()) {
            finish(done);
            return;
        }
        // A pending continuation holds the chain strongly, and only while its step has not called
        // it. A step that never calls next lets the chain be freed without `done` running.
        auto self = weakNext.lock();
        (*all)[i]([self, i] { (*self)(i + 1); });
    };
    (*next)(0);
}

void CloudAgent::storeTokens(std::string accessToken, std::optional<std::string> refreshToken,
                             bool fetchUser, Done done) {
    // Order: the user fetch, when asked for, comes first, then the access token, then the refresh
    // token. An absent refresh token leaves any stored one untouched.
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
    // The refreshed tokens are stored first; only then is client_ rebuilt.
    storeTokens(credentials.accessToken, credentials.refreshToken, false,
                guarded([this, done = std::move(done)] { rebuildClient(done); }));
}

void CloudAgent::rebuildClient(Done done) {
    // Only a client with a non-empty access token is rebuilt, from that client's access and
    // refresh tokens alone. The id token and expiry are not passed on.
    if (client_ && !client_->credentials().accessToken.empty()) {
        const OAuthCredentials& current = client_->credentials();
        client_ = createClient(current.accessToken, current.refreshToken);
    }
    finish(done);
}

void CloudAgent::fetchUserInfo(std::string accessToken, Done done) {
    fetchUser(std::move(accessToken), std::nullopt, std::move(done));
}

void CloudAgent::fetchUser(std::string accessToken, std::optional<std::uint64_t> restoreSignIns,
                           Done done) {
    // With no client, nothing is fetched and `done` runs at once.
    if (!client_) {
        finish(done);
        return;
    }
    send(buildUserInfoRequest(settings_, accessToken),
         guarded([this, restoreSignIns,
                  done = std::move(done)](std::optional<HttpResponse> response) {
             // When restoreSignIns is given, a reply that arrives after another sign-in has
             // started is dropped, as is a missing response.
             if (!response || (restoreSignIns && *restoreSignIns != signInsStarted_)) {
                 finish(done);
                 return;
             }
             const std::optional<QJsonObject> reply = jsonObjectOf(response->body);
             if (!reply) {
                 logError(tag, "Unable to get user info");
                 finish(done);
                 return;
             }
             try {
                 user_ = userOfReply(*reply);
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
             // Absent fields are passed as nullopt, which removes their keys, so no value of an
             // earlier user stays stored.
             runInOrder({storeStep(cloudkeys::uid, user.uid),
                         storeStep(cloudkeys::displayName, user.displayName),
                         storeStep(cloudkeys::email, user.email), storeStep(cloudkeys::role, role)},
                        done);
         }));
}

void CloudAgent::signOut(SignOutOptions options, Done done) {
    // The `revoke` option only has an effect when a client exists.
    if (options.revoke && client_) {
        // Sent once, with the token of this moment, straight to the platform's
        // client: the OAuth client is about to close, so neither its refresh
        // of expired credentials nor a repeated call after a 401 makes sense.
        // Its outcome does not matter; the local sign-out goes on meanwhile.
        const std::string& token = client_->credentials().accessToken;
        APIRequest revoke = buildSignOutRequest(settings_, token, scopes_, microsSinceEpoch());
        HeaderList headers(revoke.headers.begin(), revoke.headers.end());
        setHeader(headers, "Authorization", bearerHeaderValue(token));
        // The outcome is ignored by the empty callback.
        network_->get(std::move(revoke.address), std::move(headers), [](HttpResult) {});
    }
    // The logged-out state is reported before any storage work starts.
    loggedIn_ = false;
    report(UserAccessState::loggedOut);
    std::vector<Step> steps;
    // The web view cache is cleared before the client is closed and the stored user deleted.
    if (options.clearWebViewCache && webViews_) {
        steps.push_back([this](Done next) {
            webViews_->clearBrowsingData(webViewDataFolder(), guarded(std::move(next)));
        });
    }
    steps.push_back([this](Done next) {
        closeClient();
        user_.reset();
        deleteStoredUser(std::move(next));
    });
    runInOrder(std::move(steps), std::move(done));
}

// ---- Sign-in ----

void CloudAgent::signIn() {
    // No address means the grant could not be built; the user gets the error dialog instead of a
    // window.
    const std::optional<std::string> address = buildAuthorizationUrl();
    if (!address) {
        showSignInError();
        return;
    }
    openWebView(*address);
}

std::optional<std::string> CloudAgent::buildAuthorizationUrl() {
    loggedIn_ = false;
    loggingIn_ = true;
    // Incrementing the counter makes pending restores and user fetches started before this sign-in
    // discard their results.
    ++signInsStarted_;
    report(UserAccessState::loggingIn);
    try {
        // The constructor throws on a bad endpoint or an empty identifier; the catch below turns
        // that into nullopt.
        grant_ = std::make_shared<AuthorizationGrant>(
            AuthorizationGrant::Options{
                .identifier = settings_.clientIdentifier,
                .secret = settings_.clientSecret,
                .authorizationEndpoint =
                    serviceAddress(settings_.identityServiceAddress, "oauth2/authorize"),
                .tokenEndpoint = serviceAddress(settings_.identityServiceAddress, "oauth2/token"),
                .delimiter = " ",
                .parser = parseTokenResponse,
            },
            network_);
        // A state no one can guess: a predictable one would let another page
        // hand this sign-in its own code.
        return grant_->authorizationUrl(settings_.redirectUri, scopes_,
                                        AuthorizationGrant::makeState());
    } catch (const std::exception& e) {
        logError(tag, "Error while getting request authorization", e);
        return std::nullopt;
    }
}

void CloudAgent::openWebView(const std::string& address, WebViewPurpose purpose) {
    // One window at a time: a call while a window is open does nothing.
    if (webViewWindow_) {
        return;
    }
    if (!webViews_) {
        logError(tag, "No web view is available");
        return;
    }
    // The defaults are the sign-in window's: 1280 x 720, no title, a 40 px
    // title bar, not maximized.
    WebViewOptions options;
    options.dataFolder = webViewDataFolder();
    // Only the account-deletion window forgets its history on close.
    options.forgetHistoryOnClose = purpose == WebViewPurpose::accountDeletion;
    std::unique_ptr<WebViewWindow> window = webViews_->open(options);
    if (!window) {
        logError(tag, "The web view window could not be opened");
        return;
    }
    // Each window gets a new number, so callbacks of a replaced or closed window recognise they
    // are stale.
    const std::uint64_t number = ++webViewNumber_;
    window->onNavigation = [this, alive = alive_.watch(), number](const std::string& url,
                                                                  bool mainFrame) {
        // Returning false blocks the navigation when the agent is being destroyed or this window
        // is no longer the current one.
        if (!alive.alive() || number != webViewNumber_ || !webViewWindow_) {
            return false;
        }
        return onWebViewUrlChanged(url, mainFrame);
    };
    window->onClosed = guarded([this, number] { onWebViewClosed(number); });
    window->onFailed =
        guarded([this, number](const std::string& why) { onWebViewFailed(number, why); });
    // Purpose and redirect flag are set before load, so the first navigation already sees them.
    webViewPurpose_ = purpose;
    redirectTaken_ = false;
    webViewWindow_ = std::move(window);
    webViewWindow_->load(address);
}

bool CloudAgent::onWebViewUrlChanged(const std::string& address, bool mainFrame) {
    // The return value allows (true) or blocks (false) the navigation; addresses other than the
    // redirect are allowed.
    if (!isRedirectAddress(address, settings_.redirectUri)) {
        return true;
    }
    // The redirect address is never loaded; only the window's own page may
    // end the sign-in, and only once.
    if (!mainFrame || redirectTaken_ || !webViewWindow_) {
        // A redirect from a subframe, a second redirect, or one with no window open is blocked and
        // ignored.
        return false;
    }
    redirectTaken_ = true;
    const std::uint64_t number = webViewNumber_;
    // Closing or exchanging from inside the window's report would pull the
    // window away under its own feet: this goes on from the event loop.
    if (webViewPurpose_ == WebViewPurpose::accountDeletion) {
        QTimer::singleShot(0, guarded([this, number] {
                               // The window is closed only if it is still the one that saw the
                               // redirect.
                               if (number == webViewNumber_ && webViewWindow_) {
                                   closeWebView();
                               }
                           }));
        return false;
    }
    // The full address is handed over so its query can be parsed into the grant's parameters.
    QTimer::singleShot(0, guarded([this, address] { completeSignIn(address); }));
    return false;
}

void CloudAgent::completeSignIn(const std::string& address, Done done) {
    // A redirect with no grant built fails the sign-in with a StateError.
    if (!grant_) {
        failSignIn(std::make_exception_ptr(StateError("No sign-in is under way.")),
                   std::move(done));
        return;
    }
    // 0 marks that no window was open, so finishSignIn will not close a window opened later.
    const std::uint64_t window = webViewWindow_ ? webViewNumber_ : 0;
    // The local copy keeps this grant alive through the exchange even if a new sign-in replaces
    // grant_.
    std::shared_ptr<AuthorizationGrant> grant = grant_;
    grant->handleAuthorizationResponse(
        queryParameters(address),
        guarded([this, grant, window, done = std::move(done)](
                    std::optional<OAuthCredentials> credentials, std::exception_ptr error) {
            if (error || !credentials) {
                failSignIn(error, done);
                return;
            }
            grant->close();
            finishSignIn(window, *credentials, done);
        }));
}

void CloudAgent::finishSignIn(std::uint64_t window, const OAuthCredentials& credentials,
                              Done done) {
    // The old client is closed before the new one, with the full credentials, takes its place.
    closeClient();
    client_ = createClient(credentials.accessToken, credentials.refreshToken, credentials.idToken,
                           credentials.expirationMillis);
    // fetchUser true fetches the user through the new client before the tokens are stored; the
    // sign-in is reported only after both.
    storeTokens(credentials.accessToken, credentials.refreshToken, true,
                guarded([this, window, done = std::move(done)] {
                    loggingIn_ = false;
                    loggedIn_ = true;
                    report(UserAccessState::loggedIn);
                    // A window its user closed meanwhile has closed its page
                    // already.
                    if (window != 0 && window == webViewNumber_ && webViewWindow_) {
                        closeWebView();
                    }
                    finish(done);
                }));
}

void CloudAgent::failSignIn(std::exception_ptr error, Done done) {
    loggingIn_ = false;
    loggedIn_ = false;
    report(UserAccessState::loggedOut);
    try {
        // A null error skips the rethrow and logs the plain message.
        if (error) {
            std::rethrow_exception(error);
        }
        logError(tag, "Error while creating new client");
    } catch (const FormatException& e) {
        logError(tag, "Error while creating new client", e.logText());
    } catch (const std::exception& e) {
        logError(tag, "Error while creating new client", e);
    } catch (...) {
        logError(tag, "Error while creating new client");
    }
    finish(done);
}

void CloudAgent::closeWebView() {
    if (webViewWindow_) {
        // The handlers are detached before close(), so the window's own closed report cannot
        // re-enter this method.
        std::unique_ptr<WebViewWindow> window = std::move(webViewWindow_);
        window->onNavigation = nullptr;
        window->onClosed = nullptr;
        window->onFailed = nullptr;
        window->close();
    }
    if (navigatorKey_) {
        // The app's page for the window is popped too, if a navigator key is set.
        navigatorKey_->maybePop();
    }
}

void CloudAgent::onWebViewClosed(std::uint64_t window) {
    // A window the program closed itself, or one replaced since, has had its
    // page closed already.
    if (window != webViewNumber_ || !webViewWindow_) {
        return;
    }
    closeWebView();
}

void CloudAgent::onWebViewFailed(std::uint64_t window, const std::string& why) {
    if (window != webViewNumber_ || !webViewWindow_) {
        return;
    }
    // The window never showed, or vanished: no page of the app is closed for
    // it, so the user is still where the sign-in started and may try again.
    std::unique_ptr<WebViewWindow> gone = std::move(webViewWindow_);
    gone->onNavigation = nullptr;
    gone->onClosed = nullptr;
    gone->onFailed = nullptr;
    logError(tag, "The web view window failed", why);
    // A sign-in whose redirect came back goes on with its exchange; one that
    // never got there has ended.
    if (webViewPurpose_ == WebViewPurpose::signIn && !redirectTaken_) {
        loggingIn_ = false;
        loggedIn_ = false;
        report(UserAccessState::loggedOut);
    }
}

void CloudAgent::showSignInError() {
    if (navigatorKey_) {
        navigatorKey_->showMessageDialog(errorMessage_);
    }
}

// ---- Session ----

void CloudAgent::restoreSession(Done done) {
    // A restore is skipped while a sign-in or another restore is under way.
    if (loggingIn_ || restoring_) {
        finish(done);
        return;
    }
    restoring_ = true;
    // The snapshot lets the reply see whether a sign-in began during the reads; if one did, it
    // leaves the state alone.
    const std::uint64_t signIns = signInsStarted_;
    readStored({cloudkeys::accessToken, cloudkeys::refreshToken},
               guarded([this, signIns, done = std::move(done)](const StoredValues& tokens) {
                   restoring_ = false;
                   if (signIns != signInsStarted_) {
                       finish(done);
                       return;
                   }
                   const auto access = tokens.find(cloudkeys::accessToken);
                   // Without a stored access token, the session ends as logged out.
                   if (access == tokens.end()) {
                       restoreFailed();
                       finish(done);
                       return;
                   }
                   const auto refresh = tokens.find(cloudkeys::refreshToken);
                   restoreWithTokens(access->second,
                                     refresh == tokens.end()
                                         ? std::nullopt
                                         : std::optional<std::string>(refresh->second),
                                     signIns, done);
               }));
}

void CloudAgent::restoreWithTokens(const std::string& accessToken,
                                   std::optional<std::string> refreshToken, std::uint64_t signIns,
                                   Done done) {
    loggingIn_ = true;
    report(UserAccessState::loggingIn);
    try {
        // createClient may throw; the restore then ends logged out.
        client_ = createClient(accessToken, std::move(refreshToken));
    } catch (const std::exception& e) {
        logError(tag, "Error while logging in", e);
        restoreFailed();
        finish(done);
        return;
    }
    Done signedIn = [this, signIns, done = std::move(done)] {
        if (signIns != signInsStarted_) {
            finish(done);
            return;
        }
        loggingIn_ = false;
        loggedIn_ = true;
        report(UserAccessState::loggedIn);
        finish(done);
    };
    readStored({cloudkeys::uid, cloudkeys::displayName, cloudkeys::email, cloudkeys::role},
               guarded([this, accessToken, signIns,
                        signedIn = std::move(signedIn)](const StoredValues& stored) {
                   if (signIns != signInsStarted_) {
                       // signedIn sees the same mismatch and only calls `done`, leaving the flags
                       // to the newer sign-in.
                       signedIn();  // ends the restore without touching the sign-in
                       return;
                   }
                   const auto uid = stored.find(cloudkeys::uid);
                   // Without a stored uid, the user is fetched; signedIn runs whether or not the
                   // fetch succeeds.
                   if (uid == stored.end()) {
                       // A fetch that fails still signs in, without a user.
                       fetchUser(accessToken, signIns, guarded(signedIn));
                       return;
                   }
                   const auto text = [&](const char* key) -> std::optional<std::string> {
                       const auto it = stored.find(key);
                       return it == stored.end() ? std::nullopt : std::optional(it->second);
                   };
                   CloudUser user;
                   user.uid = uid->second;
                   user.displayName = text(cloudkeys::displayName);
                   user.email = text(cloudkeys::email);
                   if (const auto role = text(cloudkeys::role)) {
                       // The role is stored as JSON text, the form fetchUser writes with jsonText,
                       // and is parsed back here.
                       user.role = userRoleTypeFromJson(*role);
                   }
                   user_ = std::move(user);
                   signedIn();
               }));
}

void CloudAgent::restoreFailed() {
    loggedIn_ = false;
    loggingIn_ = false;
    user_.reset();
    report(UserAccessState::loggedOut);
}

void CloudAgent::deleteAccount(Done done) {
    // With no client or an empty token, no window is opened.
    if (!client_ || client_->credentials().accessToken.empty()) {
        finish(done);
        return;
    }
    // The address carries the token: it is handed to the window only, never
    // logged.
    openWebView(
        accountDeletionUrl(settings_, client_->credentials().accessToken, settings_.redirectUri),
        WebViewPurpose::accountDeletion);
    finish(done);
}

void CloudAgent::closeClient() {
    if (client_) {
        // The client is closed before it is released.
        client_->close();
        client_.reset();
    }
}

void CloudAgent::deleteStoredUser(Done done) {
    std::vector<Step> steps;
    // Every key in cloudkeys::all is removed, one after another.
    for (const char* key : cloudkeys::all) {
        steps.push_back(storeStep(key, std::nullopt));
    }
    runInOrder(std::move(steps), std::move(done));
}

}  // namespace qr
