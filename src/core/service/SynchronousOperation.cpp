/*
 * Offers each monitoring-service operation as one blocking call that chooses its dialect per call:
 * the HTTP query form when the endpoint's group label is the standard group, otherwise the SOAP
 * form. Every call first passes a network gate, then builds its request through ServiceRequest,
 * and hands the result text to a ServiceAnswer reader that fixes the returned shape. The endpoint
 * is read through the stored source on each use, so the address and dialect follow the settings
 * without rebuilding the object. Failures come back as null or false, with the caller's slot set
 * only for an unreachable network, a failed transfer or, where a SOAP call asks for it, malformed
 * XML.
 */
#include "core/service/SynchronousOperation.h"

#include "core/manager/SettingManager.h"
#include "core/service/NetworkState.h"
#include "core/service/ServiceAnswer.h"

namespace {
// Time-outs in seconds; 0 leaves the platform default.
constexpr int PlatformDefault = 0;
// The SOAP logins use this short wait. The SOAP password, token and last-position calls use
// PlatformDefault. The HTTP forms use QueryTimeout, except the track queries, which use
// TrackTimeout.
constexpr int LoginSoapTimeout = 2;
constexpr int QueryTimeout = 10;
constexpr int TrackTimeout = 30;

QString q(const QString &value)
{
    // Every HTTP query value passes through this or date(); SOAP arguments are sent raw and only
    // XML-escaped by the envelope.
    return ServiceRequest::encodeQueryValue(value);
}

QString date(const QString &value)
{
    return ServiceRequest::utilForDate(value);
}

ServiceArguments args(std::initializer_list<QPair<const char *, QString>> list)
{
    ServiceArguments out;
    // Names are read as Latin-1, which matches the plain ASCII literals passed in this file.
    for (const auto &[name, value] : list)
        out.append({ QLatin1String(name), value });
    return out;
}

SoapCall soapCall(const char *operation, std::initializer_list<QPair<const char *, QString>> arguments, int timeout,
                  bool xmlErrorToSlot)
{
    // The fields follow SoapCall's order: operation, arguments, timeout, then whether malformed
    // XML reaches the slot.
    return SoapCall { QLatin1String(operation), args(arguments), timeout, xmlErrorToSlot };
}
// The stop and mileage queries ask the same of the service.
SoapCall periodSoapCall(const char *operation, const QString &terminalId, const QString &serverHost,
                        const QString &beginDate, const QString &endDate)
{
    // Sends the raw texts under imp_tId, serverHost, strDate and endDate with QueryTimeout, and
    // keeps malformed-XML errors out of the slot.
    return soapCall(
        operation,
        { { "imp_tId", terminalId }, { "serverHost", serverHost }, { "strDate", beginDate }, { "endDate", endDate } },
        QueryTimeout, false);
}

ServiceArguments periodQuery(const QString &terminalId, const QString &serverHost, const QString &beginDate,
                             const QString &endDate)
{
    // HTTP counterpart of periodSoapCall. The dates go through utilForDate, so their blanks are
    // sent as %20 and one-character pieces are dropped. ServerHost comes last.
    return args({ { "TerminalID", q(terminalId) },
                  { "BeginDate", date(beginDate) },
                  { "EndDate", date(endDate) },
                  { "ServerHost", q(serverHost) } });
}
} // namespace

SynchronousOperation &SynchronousOperation::sharedInstance()
{
    // The function-local static is built once, on first use, with thread-safe initialisation. The
    // lambda runs on every endpoint read, so it picks up later changes to the update server
    // setting.
    static SynchronousOperation instance([] {
        const SettingManager &settings = SettingManager::sharedInstance();
        return ServiceEndpoint { settings.getUpdateServerAddress(), settings.getUpdateServerAddressText() };
    });
    return instance;
}

// The source is only stored here; it first runs on the first endpoint read.
SynchronousOperation::SynchronousOperation(EndpointSource endpoint)
    : m_endpoint(std::move(endpoint))
{ }

bool SynchronousOperation::usesHttpDialect(const QString &groupLabel)
{
    // Only an exact match of the label text selects the HTTP dialect; any other label, including
    // an empty one, selects SOAP.
    return groupLabel == SettingManager::standardGroupText();
}

QString SynchronousOperation::utilForDate(const QString &date)
{
    return ServiceRequest::utilForDate(date);
}

bool SynchronousOperation::usesHttp() const
{
    // Each call runs the endpoint source again; nothing is cached.
    return usesHttpDialect(m_endpoint().groupLabel);
}

QString SynchronousOperation::address() const
{
    // Empty when the setting is empty; soapText rejects that only under Checks::BaseAndArguments.
    return m_endpoint().address;
}

bool SynchronousOperation::passGate(Gate gate, ServiceError *error)
{
    const bool reachable
        = gate == Gate::Alerting ? NetworkState::isNetworkEnabled() : NetworkState::isNetworkEnabled2();
    if (!reachable)
        setServiceError(error, ServiceError::networkStatus(ServiceError::NetworkUnreachable));
    return reachable;
}

std::optional<QString> SynchronousOperation::soapText(Gate gate, Checks checks, bool argumentsPresent,
                                                      const SoapCall &call, ServiceError *error) const
{
    if (!passGate(gate, error))
        return std::nullopt;
    const QString base = address();
    // The gate runs first, so an unreachable network reports code 1 even when arguments are
    // missing. After that, an empty base or absent arguments give null with the slot untouched.
    // Checks::None posts even to an empty base.
    if (checks == Checks::BaseAndArguments && (base.isEmpty() || !argumentsPresent))
        return std::nullopt;
    return ServiceRequest::postSoap(base, call, error);
}

std::optional<QString> SynchronousOperation::httpText(Gate gate, const QString &url, int timeoutSeconds,
                                                      ServiceError *error) const
{
    // Takes a complete URL; the endpoint address plays no part.
    if (!passGate(gate, error))
        return std::nullopt;
    return ServiceRequest::getHttp(url, timeoutSeconds, error);
}

std::optional<QString> SynchronousOperation::httpText(Gate gate, const QString &path,
                                                      const ServiceArguments &encodedQuery, int timeoutSeconds,
                                                      ServiceError *error) const
{
    if (!passGate(gate, error))
        return std::nullopt;
    // The address is joined without an emptiness check: an empty address gives a URL that begins
    // with "/" and the path.
    return ServiceRequest::getHttp(ServiceRequest::httpUrl(address(), path, encodedQuery), timeoutSeconds, error);
}

// Single-vehicle login

std::optional<QJsonObject> SynchronousOperation::singleVehicleLoginWithVehicleNumber(const QString &vehicleNumber,
                                                                                     const QString &password,
                                                                                     ServiceError *error) const
{
    // Every dispatcher reads the dialect again on each call. The two branches of each pair differ
    // in argument names, encoding and timeout, but use the same answer reader.
    return usesHttp() ? httpSingleVehicleLoginWithVehicleNumber(vehicleNumber, password, error)
                      : soapSingleVehicleLoginWithVehicleNumber(vehicleNumber, password, error);
}

std::optional<QJsonObject> SynchronousOperation::soapSingleVehicleLoginWithVehicleNumber(const QString &vehicleNumber,
                                                                                         const QString &password,
                                                                                         ServiceError *error) const
{
    // Only the vehicle number must be non-empty; an empty password is still posted. The false flag
    // keeps malformed XML out of the slot.
    return ServiceAnswer::firstRecord(soapText(
        Gate::Alerting, Checks::BaseAndArguments, !vehicleNumber.isEmpty(),
        soapCall("getLoginCar", { { "carNo", vehicleNumber }, { "pwd", password } }, LoginSoapTimeout, false), error));
}

std::optional<QJsonObject> SynchronousOperation::httpSingleVehicleLoginWithVehicleNumber(const QString &vehicleNumber,
                                                                                         const QString &password,
                                                                                         ServiceError *error) const
{
    // Both values are percent-encoded into the query, so the password travels in the URL; getHttp
    // logs only the path.
    return ServiceAnswer::firstRecord(httpText(Gate::Alerting, QStringLiteral("getLoginCar"),
                                               args({ { "VehicleNo", q(vehicleNumber) }, { "PassWord", q(password) } }),
                                               QueryTimeout, error));
}

// Fleet login

std::optional<QJsonObject> SynchronousOperation::groupLoginWithGroupName(const QString &groupName,
                                                                         const QString &password,
                                                                         ServiceError *error) const
{
    // Same dispatch as the vehicle login; the HTTP form sends UserName where the vehicle form
    // sends VehicleNo.
    return usesHttp() ? httpGroupLoginWithGroupName(groupName, password, error)
                      : soapGroupLoginWithGroupName(groupName, password, error);
}

std::optional<QJsonObject> SynchronousOperation::soapGroupLoginWithGroupName(const QString &groupName,
                                                                             const QString &password,
                                                                             ServiceError *error) const
{
    // Like the vehicle login, except that this call passes true, so a malformed XML answer leaves
    // the reader's error in the slot.
    return ServiceAnswer::firstRecord(soapText(
        Gate::Alerting, Checks::BaseAndArguments, !groupName.isEmpty(),
        soapCall("getLoginUser", { { "userName", groupName }, { "pwd", password } }, LoginSoapTimeout, true), error));
}

std::optional<QJsonObject> SynchronousOperation::httpGroupLoginWithGroupName(const QString &groupName,
                                                                             const QString &password,
                                                                             ServiceError *error) const
{
    return ServiceAnswer::firstRecord(httpText(Gate::Alerting, QStringLiteral("getLoginUser"),
                                               args({ { "UserName", q(groupName) }, { "PassWord", q(password) } }),
                                               QueryTimeout, error));
}

// Last position

std::optional<QJsonObject> SynchronousOperation::getLastGpsWithTerminalID(const QString &terminalId,
                                                                          const QString &serverHost,
                                                                          ServiceError *error) const
{
    // Both forms of this query use Gate::Silent rather than Gate::Alerting.
    return usesHttp() ? httpGetLastGpsWithTerminalID(terminalId, serverHost, error)
                      : soapGetLastGpsWithTerminalID(terminalId, serverHost, error);
}

std::optional<QJsonObject> SynchronousOperation::soapGetLastGpsWithTerminalID(const QString &terminalId,
                                                                              const QString &serverHost,
                                                                              ServiceError *error) const
{
    // The non-empty check is on the server host, not the terminal ID; an empty terminal ID is
    // still posted.
    return ServiceAnswer::firstRecord(soapText(
        Gate::Silent, Checks::BaseAndArguments, !serverHost.isEmpty(),
        soapCall("getLastGps", { { "imp_tId", terminalId }, { "serverHost", serverHost } }, PlatformDefault, true),
        error));
}

std::optional<QJsonObject> SynchronousOperation::httpGetLastGpsWithTerminalID(const QString &terminalId,
                                                                              const QString &serverHost,
                                                                              ServiceError *error) const
{
    // firstRecord takes either a single object or an array whose first element is an object, so a
    // longer array yields only its first record.
    return ServiceAnswer::firstRecord(
        httpText(Gate::Silent, QStringLiteral("getLastGps"),
                 args({ { "TerminalID", q(terminalId) }, { "ServerHost", q(serverHost) } }), QueryTimeout, error));
}

// Track

std::optional<QJsonArray> SynchronousOperation::getListGpsWithTerminalID(const QString &terminalId,
                                                                         const QString &serverHost,
                                                                         const QString &startDate,
                                                                         const QString &endDate, const QString &isZero,
                                                                         ServiceError *error) const
{
    // Both forms return null for an empty track, so here a caller sees no difference between no
    // data and a failure.
    return usesHttp() ? httpGetListGpsWithTerminalID(terminalId, serverHost, startDate, endDate, isZero, error)
                      : soapGetListGpsWithTerminalID(terminalId, serverHost, startDate, endDate, isZero, error);
}

std::optional<QJsonArray>
SynchronousOperation::soapGetListGpsWithTerminalID(const QString &terminalId, const QString &serverHost,
                                                   const QString &startDate, const QString &endDate,
                                                   const QString &isZero, ServiceError *error) const
{
    // nonEmptyList turns an empty track into null; only gate and transfer failures also leave
    // something in the slot.
    return ServiceAnswer::nonEmptyList(soapText(Gate::Alerting, Checks::BaseAndArguments, !serverHost.isEmpty(),
                                                soapCall("getListGps",
                                                         { { "imp_tId", terminalId },
                                                           { "serverHost", serverHost },
                                                           { "strDate", startDate },
                                                           { "endDate", endDate },
                                                           { "isZero", isZero } },
                                                         TrackTimeout, true),
                                                error));
}

std::optional<QJsonArray>
SynchronousOperation::httpGetListGpsWithTerminalID(const QString &terminalId, const QString &serverHost,
                                                   const QString &startDate, const QString &endDate,
                                                   const QString &isZero, ServiceError *error) const
{
    // isZero is sent under the name Speed, and both dates pass through utilForDate.
    return ServiceAnswer::nonEmptyList(httpText(Gate::Alerting, QStringLiteral("getListGps"),
                                                args({ { "TerminalID", q(terminalId) },
                                                       { "ServerHost", q(serverHost) },
                                                       { "BeginDate", date(startDate) },
                                                       { "EndDate", date(endDate) },
                                                       { "Speed", q(isZero) } }),
                                                TrackTimeout, error));
}

// Alarms. In both dialects an empty list is an answer: the query then says
// that there is no data instead of reporting a time-out.

std::optional<QJsonArray> SynchronousOperation::alarmInfoQuery(const QString &terminalId, const QString &serverHost,
                                                               const QString &beginDate, const QString &endDate,
                                                               int warnType, ServiceError *error) const
{
    // warnType goes out as its decimal text in both dialects. An empty array answer comes back as
    // an empty QJsonArray, not null.
    return usesHttp() ? httpAlarmInfoQuery(terminalId, serverHost, beginDate, endDate, warnType, error)
                      : soapAlarmInfoQuery(terminalId, serverHost, beginDate, endDate, warnType, error);
}

std::optional<QJsonArray> SynchronousOperation::soapAlarmInfoQuery(const QString &terminalId, const QString &serverHost,
                                                                   const QString &beginDate, const QString &endDate,
                                                                   int warnType, ServiceError *error) const
{
    // Checks::None with argumentsPresent true: the call is posted even when the address or the
    // server host is empty.
    return ServiceAnswer::list(soapText(Gate::Alerting, Checks::None, true,
                                        soapCall("getWarn",
                                                 { { "imp_tId", terminalId },
                                                   { "serverHost", serverHost },
                                                   { "strDate", beginDate },
                                                   { "endDate", endDate },
                                                   { "WarnType", QString::number(warnType) } },
                                                 QueryTimeout, false),
                                        error));
}

std::optional<QJsonArray> SynchronousOperation::httpAlarmInfoQuery(const QString &terminalId, const QString &serverHost,
                                                                   const QString &beginDate, const QString &endDate,
                                                                   int warnType, ServiceError *error) const
{
    // The same query as periodQuery, with WarnType placed before ServerHost.
    return ServiceAnswer::list(httpText(Gate::Alerting, QStringLiteral("getWarn"),
                                        args({ { "TerminalID", q(terminalId) },
                                               { "BeginDate", date(beginDate) },
                                               { "EndDate", date(endDate) },
                                               { "WarnType", QString::number(warnType) },
                                               { "ServerHost", q(serverHost) } }),
                                        QueryTimeout, error));
}

// Stops; an empty list is an answer, as for the alarms.

std::optional<QJsonArray> SynchronousOperation::getStop(const QString &terminalId, const QString &serverHost,
                                                        const QString &beginDate, const QString &endDate,
                                                        ServiceError *error) const
{
    return usesHttp() ? httpGetStop(terminalId, serverHost, beginDate, endDate, error)
                      : soapGetStop(terminalId, serverHost, beginDate, endDate, error);
}

std::optional<QJsonArray> SynchronousOperation::soapGetStop(const QString &terminalId, const QString &serverHost,
                                                            const QString &beginDate, const QString &endDate,
                                                            ServiceError *error) const
{
    // Shares its arguments with soapGetRange through periodSoapCall; only the operation name and
    // the answer reader differ.
    return ServiceAnswer::list(soapText(Gate::Alerting, Checks::None, true,
                                        periodSoapCall("getStop", terminalId, serverHost, beginDate, endDate), error));
}

std::optional<QJsonArray> SynchronousOperation::httpGetStop(const QString &terminalId, const QString &serverHost,
                                                            const QString &beginDate, const QString &endDate,
                                                            ServiceError *error) const
{
    // Query names and order come from periodQuery, shared with httpGetRange.
    return ServiceAnswer::list(httpText(Gate::Alerting, QStringLiteral("getStop"),
                                        periodQuery(terminalId, serverHost, beginDate, endDate), QueryTimeout, error));
}

// Mileage

std::optional<QString> SynchronousOperation::getRange(const QString &terminalId, const QString &serverHost,
                                                      const QString &beginDate, const QString &endDate,
                                                      ServiceError *error) const
{
    // The result is the raw result text, not parsed JSON; an empty text is returned as it is,
    // distinct from null.
    return usesHttp() ? httpGetRange(terminalId, serverHost, beginDate, endDate, error)
                      : soapGetRange(terminalId, serverHost, beginDate, endDate, error);
}

std::optional<QString> SynchronousOperation::soapGetRange(const QString &terminalId, const QString &serverHost,
                                                          const QString &beginDate, const QString &endDate,
                                                          ServiceError *error) const
{
    // ServiceAnswer::text passes the text through unchanged, so any string at the Result node
    // counts as an answer, whatever its content.
    return ServiceAnswer::text(soapText(Gate::Alerting, Checks::None, true,
                                        periodSoapCall("getRange", terminalId, serverHost, beginDate, endDate), error));
}

std::optional<QString> SynchronousOperation::httpGetRange(const QString &terminalId, const QString &serverHost,
                                                          const QString &beginDate, const QString &endDate,
                                                          ServiceError *error) const
{
    // The same query as httpGetStop; the answer is returned as text instead of being parsed.
    return ServiceAnswer::text(httpText(Gate::Alerting, QStringLiteral("getRange"),
                                        periodQuery(terminalId, serverHost, beginDate, endDate), QueryTimeout, error));
}

// Multimedia list; an empty list is an answer, as for the alarms.

std::optional<QJsonArray> SynchronousOperation::getMultiMedia(const QString &terminalId, const QString &serverHost,
                                                              const QString &mmType, const QString &beginDate,
                                                              const QString &endDate, ServiceError *error) const
{
    return usesHttp() ? httpGetMultiMedia(terminalId, serverHost, mmType, beginDate, endDate, error)
                      : soapGetMultiMedia(terminalId, serverHost, mmType, beginDate, endDate, error);
}

// The SOAP service finds the database itself: the server host is not sent.
std::optional<QJsonArray> SynchronousOperation::soapGetMultiMedia(const QString &terminalId, const QString &,
                                                                  const QString &mmType, const QString &beginDate,
                                                                  const QString &endDate, ServiceError *error) const
{
    // The server host parameter is unnamed and ignored, so two calls that differ only in server
    // host send the same envelope.
    return ServiceAnswer::list(soapText(
        Gate::Alerting, Checks::None, true,
        soapCall(
            "getMultiMedia",
            { { "TerminalID", terminalId }, { "MMType", mmType }, { "strDate", beginDate }, { "endDate", endDate } },
            QueryTimeout, false),
        error));
}

std::optional<QJsonArray> SynchronousOperation::httpGetMultiMedia(const QString &terminalId, const QString &serverHost,
                                                                  const QString &mmType, const QString &beginDate,
                                                                  const QString &endDate, ServiceError *error) const
{
    // The list is named getMultiMediaList over HTTP; the HTTP operation getMultiMedia fetches a
    // single item in getMultiMedia4getMultiMediaList.
    return ServiceAnswer::list(httpText(Gate::Alerting, QStringLiteral("getMultiMediaList"),
                                        args({ { "TerminalID", q(terminalId) },
                                               { "BeginDate", date(beginDate) },
                                               { "EndDate", date(endDate) },
                                               { "ServerHost", q(serverHost) },
                                               { "MMType", q(mmType) } }),
                                        QueryTimeout, error));
}

// Vehicle password

bool SynchronousOperation::updateCarPassword(const QString &terminalId, const QString &oldPassword,
                                             const QString &newPassword, ServiceError *error) const
{
    // True only when the service answers exactly "true". A refusal, a failed transfer and an
    // unreachable network all give false, and can be told apart only through the slot.
    return usesHttp() ? httpUpdateCarPassword(terminalId, oldPassword, newPassword, error)
                      : soapUpdateCarPassword(terminalId, oldPassword, newPassword, error);
}

bool SynchronousOperation::soapUpdateCarPassword(const QString &terminalId, const QString &oldPassword,
                                                 const QString &newPassword, ServiceError *error) const
{
    // argumentsPresent is true, so BaseAndArguments here rejects only an empty address.
    return ServiceAnswer::trueFlag(soapText(
        Gate::Alerting, Checks::BaseAndArguments, true,
        soapCall("UpdateCarPwd", { { "carID", terminalId }, { "oldPwd", oldPassword }, { "newPwd", newPassword } },
                 PlatformDefault, true),
        error));
}

// The standard group's service does not ask for the old password.
bool SynchronousOperation::httpUpdateCarPassword(const QString &terminalId, const QString &, const QString &newPassword,
                                                 ServiceError *error) const
{
    // The old password is ignored; only the terminal ID and the new password are sent, in the
    // query.
    return ServiceAnswer::trueFlag(httpText(Gate::Alerting, QStringLiteral("UpdateCarPwd"),
                                            args({ { "TerminalID", q(terminalId) }, { "NewPwd", q(newPassword) } }),
                                            QueryTimeout, error));
}

// Push binding

bool SynchronousOperation::updateCarDeviceToken(const QString &terminalId, const QString &password,
                                                const QString &deviceToken, ServiceError *error) const
{
    // Same result rule as updateCarPassword: only an exact "true" answer gives true.
    return usesHttp() ? httpUpdateCarDeviceToken(terminalId, password, deviceToken, error)
                      : soapUpdateCarDeviceToken(terminalId, password, deviceToken, error);
}

bool SynchronousOperation::soapUpdateCarDeviceToken(const QString &terminalId, const QString &password,
                                                    const QString &deviceToken, ServiceError *error) const
{
    // The SOAP form sends the vehicle password as pwd and the token as newPid.
    return ServiceAnswer::trueFlag(
        soapText(Gate::Alerting, Checks::BaseAndArguments, true,
                 soapCall("UpdateCarPID", { { "Cid", terminalId }, { "pwd", password }, { "newPid", deviceToken } },
                          PlatformDefault, true),
                 error));
}

// The standard group's service binds without the vehicle password; type 2 is
// this kind of phone.
bool SynchronousOperation::httpUpdateCarDeviceToken(const QString &terminalId, const QString &,
                                                    const QString &deviceToken, ServiceError *error) const
{
    // DeviceType is a fixed literal and is added without encoding.
    return ServiceAnswer::trueFlag(httpText(
        Gate::Alerting, QStringLiteral("UpdateCarPushID"),
        args(
            { { "TerminalID", q(terminalId) }, { "DeviceID", q(deviceToken) }, { "DeviceType", QStringLiteral("2") } }),
        QueryTimeout, error));
}

// Vehicle information

std::optional<QJsonObject> SynchronousOperation::getVehicleInfo(const QString &terminalId, ServiceError *error) const
{
    // Both forms read with record, which accepts only a top-level JSON object; an array answer,
    // even one that holds an object, gives null.
    return usesHttp() ? httpGetVehicleInfo(terminalId, error) : soapGetVehicleInfo(terminalId, error);
}

std::optional<QJsonObject> SynchronousOperation::soapGetVehicleInfo(const QString &terminalId,
                                                                    ServiceError *error) const
{
    // Checks::None: an empty address is still posted, and malformed XML stays out of the slot.
    return ServiceAnswer::record(
        soapText(Gate::Alerting, Checks::None, true,
                 soapCall("getVehicleInfo", { { "TerminalID", terminalId } }, QueryTimeout, false), error));
}

std::optional<QJsonObject> SynchronousOperation::httpGetVehicleInfo(const QString &terminalId,
                                                                    ServiceError *error) const
{
    return ServiceAnswer::record(httpText(Gate::Alerting, QStringLiteral("getVehicleInfo"),
                                          args({ { "TerminalID", q(terminalId) } }), QueryTimeout, error));
}

// Operations of one dialect

// The service expects the terminal ID followed by an encoded blank.
std::optional<QJsonArray> SynchronousOperation::getFuelamountAndMileage(
    const QString &terminalId, const QString &beginDate, const QString &endDate, const QString &serverHost,
    const QString &resistance, const QString &speed, ServiceError *error) const
{
    // With terminal ID "T1" the value sent is "T1%20": the suffix is added after encoding, so its
    // percent sign stays as written. resistance is sent as FuelAmount. This call always uses the
    // HTTP form.
    return ServiceAnswer::list(httpText(Gate::Alerting, QStringLiteral("getFuelamountAndMileage"),
                                        args({ { "TerminalID", q(terminalId) + QLatin1String("%20") },
                                               { "BeginDate", date(beginDate) },
                                               { "EndDate", date(endDate) },
                                               { "ServerHost", q(serverHost) },
                                               { "FuelAmount", q(resistance) },
                                               { "Speed", q(speed) } }),
                                        QueryTimeout, error));
}

std::optional<QJsonObject> SynchronousOperation::getMultiMedia4getMultiMediaList(const QString &terminalId,
                                                                                 const QString &serverHost,
                                                                                 const QString &mmId,
                                                                                 const QString &gpsDate,
                                                                                 ServiceError *error) const
{
    // Always uses the HTTP form, whatever the group label, and reads a single JSON object; GpsDate
    // goes through utilForDate.
    return ServiceAnswer::record(httpText(Gate::Alerting, QStringLiteral("getMultiMedia"),
                                          args({ { "TerminalID", q(terminalId) },
                                                 { "GpsDate", date(gpsDate) },
                                                 { "ServerHost", q(serverHost) },
                                                 { "MMID", q(mmId) } }),
                                          QueryTimeout, error));
}

bool SynchronousOperation::updateUserPassword(const QString &userId, const QString &oldPassword,
                                              const QString &newPassword, ServiceError *error) const
{
    // Always uses SOAP. When the old and new passwords are equal, the gate still runs, but no
    // request is sent; the result is false, and the slot is set only if the network check failed.
    return ServiceAnswer::trueFlag(
        soapText(Gate::Alerting, Checks::BaseAndArguments, oldPassword != newPassword,
                 soapCall("UpdateUserPwd", { { "Uid", userId }, { "oldPwd", oldPassword }, { "newPwd", newPassword } },
                          PlatformDefault, true),
                 error));
}

std::optional<QJsonObject> SynchronousOperation::getHttpDataWithURL(const QString &url, ServiceError *error) const
{
    // The URL is used whole, with Gate::Silent and QueryTimeout, and the answer is read with
    // firstRecord.
    return ServiceAnswer::firstRecord(httpText(Gate::Silent, url, QueryTimeout, error));
}
