// The account's sites and devices, and what the engine needs to reach one of
// them through the cloud.

#include <QJsonObject>

#include <charconv>
#include <exception>
#include <system_error>

#include "cloud/CloudAgent.hpp"
#include "device/base/Ipv4Address.hpp"
#include "device/log/Log.hpp"
#include "device/model/DeviceClasses.hpp"
#include "device/model/DeviceCreator.hpp"
#include "device/protocol/DeviceIdentifier.hpp"

namespace qr {
namespace {

// Log lines of this file carry the agent's tag.
constexpr std::string_view tag = CloudAgent::tag;

// Digits only: no sign, blank or base prefix, within the range of a serial.
std::optional<std::int64_t> decimalSerial(const std::string& text) {
    // The first character must be a digit before from_chars runs, because from_chars for a signed
    // type would accept a leading '-'; so "", "-5", "+5" and " 5" all give none.
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    // Base 10 and the end check reject trailing text: "0x1F" parses "0", stops at 'x', and gives
    // none. A number too large for int64 returns result_out_of_range and also gives none.
    const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// The cloud device of one record, or none when the record names no kind the
// program controls remotely or cannot be made into a cloud device.
DevicePtr cloudDeviceOf(const APIGetUserCloudControlSummaryDevice& record) {
    // The first known identifier whose cloud alias equals the record's typeName; identifiers
    // without a cloud alias never match.
    const std::optional<DeviceIdentifier> identifier =
        DeviceIdentifier::findFirst([&](const DeviceIdentifier& id) {
            const std::optional<std::string_view> alias = id.cloudAlias();
            return alias && *alias == record.typeName;
        });
    // An unknown kind is skipped without a log line, unlike the two checks below.
    if (!identifier) {
        return nullptr;
    }
    // One bad record must not cost the user the rest of the account's devices.
    const std::optional<std::int64_t> serial = decimalSerial(record.serial);
    if (!serial) {
        logError(tag, "Skipped the cloud device " + record.name +
                          ": its serial is not a decimal number");
        return nullptr;
    }
    // The host name must parse as an Ipv4Address, so a record whose host is a DNS name is skipped.
    const std::optional<Ipv4Address> address = Ipv4Address::parse(record.endpoint.tcp.hostname);
    if (!address) {
        logError(tag, "Skipped the cloud device " + record.name +
                          ": its host name is not an IP address");
        return nullptr;
    }
    // The device is marked remote, with the record's tcp port and its uid as the remote id.
    DevicePtr device = DeviceCreator::createDevice(
        *identifier, record.firmware.versionInt, record.name, *serial, *address,
        {.port = record.endpoint.tcp.port, .remote = true, .remoteId = record.uid});
    // A device the creator cannot make, or one it makes that is not a cloud device, is dropped
    // too.
    if (!device || !device->isCloudDevice()) {
        return nullptr;
    }
    return device;
}

// None when the body is not a JSON object or when the summary reader throws a std::exception. A
// device record that fails to read makes the whole summary fail here, whereas a record that reads
// but cannot become a device is only skipped by cloudDeviceOf.
std::optional<std::vector<CloudSite>> sitesOfReply(const std::string& body) {
    const std::optional<QJsonObject> json = jsonObjectOf(body);
    if (!json) {
        return std::nullopt;
    }
    std::optional<APIGetUserCloudControlSummary> summary;
    try {
        summary = APIGetUserCloudControlSummary::fromJson(*json);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::vector<CloudSite> sites;
    for (const APIGetUserCloudControlSummarySite& site : summary->data.sites) {
        // A site is kept even when none of its devices survive, so an empty site still appears in
        // the list.
        CloudSite out{.name = site.name, .devices = {}};
        for (const APIGetUserCloudControlSummaryDevice& record : site.devices) {
            if (DevicePtr device = cloudDeviceOf(record)) {
                out.devices.push_back(std::move(device));
            }
        }
        sites.push_back(std::move(out));
    }
    return sites;
}

std::optional<APIGetWrbCloudInstanceInfoData> instanceInfoOfReply(const std::string& body) {
    const std::optional<QJsonObject> json = jsonObjectOf(body);
    if (!json) {
        return std::nullopt;
    }
    try {
        return APIGetWrbCloudInstanceInfo::fromJson(*json).data;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// Without a client there is no token to send, so the callback gets none at once. send handles a
// 401 by refreshing and retrying.
void CloudAgent::fetchCloudSites(SitesCallback done) {
    if (!client_) {
        done(std::nullopt);
        return;
    }
    // Whatever the status, the body decides: an error reply does not read as
    // the site list.
    send(buildCloudControlSummaryRequest(settings_, client_->credentials().accessToken),
         guarded([done = std::move(done)](std::optional<HttpResponse> response) {
             done(response ? sitesOfReply(response->body) : std::nullopt);
         }));
}

// The access token is read from the current client when the request is built, not when it is sent.
void CloudAgent::fetchInstanceInfo(const std::string& deviceUid, InstanceInfoCallback done) {
    if (!client_) {
        done(std::nullopt);
        return;
    }
    send(buildCloudInstanceInfoRequest(settings_, client_->credentials().accessToken, deviceUid),
         guarded([done = std::move(done)](std::optional<HttpResponse> response) {
             done(response ? instanceInfoOfReply(response->body) : std::nullopt);
         }));
}

void CloudAgent::fetchRemoteAccess(const std::string& remoteId, AccessCallback done) {
    // fetchInstanceInfo already guards its own callback, so this adapter needs no guard. Only the
    // fields RemoteAccess holds are copied; the location, websocketHost, uid and permissions are
    // not passed on.
    fetchInstanceInfo(remoteId,
                      [done = std::move(done)](std::optional<APIGetWrbCloudInstanceInfoData> info) {
                          if (!info) {
                              done(std::nullopt);
                              return;
                          }
                          done(RemoteAccess{
                              .canBeUsed = info->canBeUsed,
                              .websocketDomain = std::move(info->websocketDomain),
                              .websocketPort = info->websocketPort,
                              .websocketPath = std::move(info->websocketPath),
                              .token = std::move(info->token),
                          });
                      });
}

void CloudAgent::setDevicePassword(const std::string& deviceUid, const std::string& password,
                                   PasswordCallback done) {
    // Without a client the password is reported as not stored.
    if (!client_) {
        done(false);
        return;
    }
    send(buildDevicePasswordRequest(settings_, client_->credentials().accessToken, deviceUid,
                                    password),
         guarded([done = std::move(done)](std::optional<HttpResponse> response) {
             // Any status other than 200, including other 2xx codes, counts as a failure, as does
             // a missing reply.
             done(response && response->status == 200);
         }));
}

}  // namespace qr
