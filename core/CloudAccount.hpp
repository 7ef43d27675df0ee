#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/AppNavigator.hpp"
#include "core/AppStateNotifiers.hpp"
#include "device/base/EnumClass.hpp"

namespace qr {

// The cloud layer's records, which the account only hands on: the signed-in
// user (cloud/CloudRecords.hpp) and a service's reply (cloud/HttpClient.hpp).
struct CloudUser;
struct HttpResponse;

class UserAccessState : public EnumClass<UserAccessState> {
public:
    enum Value : int { loggedOut, loggedIn, loggingIn };
    QR_ENUM_VALUE_MEMBERS(UserAccessState)

    static constexpr std::string_view typeName = "UserAccessState";
    static constexpr std::array<std::string_view, 3> valueNames{"loggedOut", "loggedIn",
                                                                "loggingIn"};
};

class ResultType : public EnumClass<ResultType> {
public:
    enum Value : int {
        responseNotAuthorized,
        responseTooManyRequests,
        responseError,
        responseSuccess
    };
    QR_ENUM_VALUE_MEMBERS(ResultType)

    static constexpr std::string_view typeName = "ResultType";
    static constexpr std::array<std::string_view, 4> valueNames{
        "responseNotAuthorized", "responseTooManyRequests", "responseError", "responseSuccess"};
};

// The cloud account as the screens and the navigation shell see it, and as
// the services registry holds it; the cloud layer implements it. Every
// call returns at once and completes later on the caller's event loop; none
// lets an error reach its caller.
class CloudAccount {
public:
    using Done = std::function<void()>;
    using AccessStateCallback = std::function<void(UserAccessState state)>;
    using ResultCallback = std::function<void(const std::optional<HttpResponse>& response,
                                              std::optional<int> status, ResultType type)>;
    using SitesCallback = std::function<void(std::optional<std::vector<CloudSite>> sites)>;

    struct SignOutOptions {
        bool revoke = true;  // tell the identity service, without waiting for it
        bool clearWebViewCache = false;
    };

    virtual ~CloudAccount() = default;
    CloudAccount(const CloudAccount&) = delete;
    CloudAccount& operator=(const CloudAccount&) = delete;

    // Installed by the navigation shell. Every change of the sign-in state is
    // reported to the first; the second hears the outcome of every call.
    AccessStateCallback onAccessState;
    ResultCallback onResult;

    // The context for dialogs and for closing pages; none until the shell
    // installs it, and unset again before the navigator goes.
    virtual void setNavigator(AppNavigator* navigator) = 0;

    virtual const std::optional<CloudUser>& user() const = 0;
    virtual bool loggedIn() const = 0;

    // Opens the identity service's sign-in page in the web view window.
    virtual void signIn() = 0;
    // Signs in with the stored tokens, without a window.
    virtual void restoreSession(Done done = {}) = 0;
    virtual void signOut(SignOutOptions options, Done done = {}) = 0;
    // Opens the account-deletion page when signed in; nothing is deleted
    // here.
    virtual void deleteAccount(Done done = {}) = 0;

    // The account's sites in order, each with its cloud devices; none when
    // they could not be read.
    virtual void fetchCloudSites(SitesCallback done) = 0;

protected:
    CloudAccount() = default;
};

}  // namespace qr
