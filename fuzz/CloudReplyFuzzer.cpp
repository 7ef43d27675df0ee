// Feeds one reply body of the cloud to every reader of one: the records of
// the core API and the identity service's token reply, the latter both as a
// grant and as a refusal. Each reader refuses a body it cannot read with the
// exceptions it documents; nothing else may escape.

#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <string>

#include "cloud/CloudRecords.hpp"
#include "cloud/OAuthClient.hpp"
#include "fuzz/FuzzSupport.hpp"

namespace {

using qr::fuzz::refusalAllowed;

void readRecords(const QJsonObject& reply) {
    refusalAllowed<qr::JsonReadError>([&] { qr::APIGetUserCloudControlSummary::fromJson(reply); });
    refusalAllowed<qr::JsonReadError>([&] { qr::APIGetWrbCloudInstanceInfo::fromJson(reply); });
    // The user info reply holds the user in "data"."user".
    const QJsonObject user =
        reply.value(QLatin1String("data")).toObject().value(QLatin1String("user")).toObject();
    refusalAllowed<qr::JsonReadError>([&] { qr::CloudUser::fromJson(user); });
}

void readTokenReply(int status, const std::string& body) {
    const qr::HttpResponse response{.status = status,
                                    .reasonPhrase = {},
                                    .headers = {{"Content-Type", "application/json"}},
                                    .body = body};
    try {
        qr::credentialsFromTokenResponse(response, "https://id.example.test/token", 0, {"openid"},
                                         " ", qr::parseTokenResponse);
    } catch (const qr::AuthorizationException&) {
    } catch (const qr::FormatException&) {
    } catch (const qr::HttpException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(qr::fuzz::textOf(data, size));
    if (const std::optional<QJsonObject> reply = qr::jsonObjectOf(body)) {
        readRecords(*reply);
    }
    readTokenReply(200, body);
    readTokenReply(400, body);
    return 0;
}
