#include "core/service/SynchronousOperation.h"

#include "core/service/NetworkState.h"
#include "core/service/ServiceAnswer.h"
#include "core/service/ServiceRequest.h"
#include "core/util/Deployment.h"

namespace {
const QString standardGroupLabel = QStringLiteral("部标");

// Time-outs in seconds; 0 leaves the platform default.
constexpr int PlatformDefault = 0;
constexpr int LoginSoapTimeout = 2;
constexpr int QueryTimeout = 10;
constexpr int TrackTimeout = 30;

enum class Gate { Alerting, Silent };

bool passGate(Gate gate, ServiceError *error)
{
    const bool reachable
        = gate == Gate::Alerting ? NetworkState::isNetworkEnabled() : NetworkState::isNetworkEnabled2();
    if (!reachable)
        setServiceError(error, ServiceError::networkStatus(ServiceError::NetworkUnreachable));
    return reachable;
}

QString q(const QString &value)
{
    return ServiceRequest::encodeQueryValue(value);
}

QString date(const QString &value)
{
    return ServiceRequest::utilForDate(value);
}

std::optional<QString> soap(const QString &base, const SoapCall &call, ServiceError *error)
{
    return ServiceRequest::postSoap(base, call, error);
}

std::optional<QString> http(const QString &base, const QString &path, const ServiceArguments &query, int timeout,
                            ServiceError *error)
{
    return ServiceRequest::getHttp(ServiceRequest::httpUrl(base, path, query), timeout, error);
}
} // namespace

SynchronousOperation &SynchronousOperation::sharedInstance()
{
    static SynchronousOperation instance([] {
        return ServiceEndpoint { Deployment::value(Deployment::StandardGroupAddress), standardGroupLabel };
    });
    return instance;
}

SynchronousOperation::SynchronousOperation(EndpointSource endpoint)
    : m_endpoint(std::move(endpoint))
{ }

bool SynchronousOperation::usesHttpDialect(const QString &groupLabel)
{
    return groupLabel == standardGroupLabel;
}

QString SynchronousOperation::utilForDate(const QString &date)
{
    return ServiceRequest::utilForDate(date);
}

bool SynchronousOperation::usesHttp() const
{
    return usesHttpDialect(m_endpoint().groupLabel);
}

QString SynchronousOperation::address() const
{
    return m_endpoint().address;
}

// Single-vehicle login

std::optional<QJsonObject> SynchronousOperation::singleVehicleLoginWithVehicleNumber(const QString &vehicleNumber,
                                                                                     const QString &password,
                                                                                     ServiceError *error) const
{
    return usesHttp() ? httpSingleVehicleLoginWithVehicleNumber(vehicleNumber, password, error)
                      : soapSingleVehicleLoginWithVehicleNumber(vehicleNumber, password, error);
}

std::optional<QJsonObject> SynchronousOperation::soapSingleVehicleLoginWithVehicleNumber(const QString &vehicleNumber,
                                                                                         const QString &password,
                                                                                         ServiceError *error) const
{
    if (!passGate(Gate::Alerting, error))
        return std::nullopt;
    const QString base = address();
    if (base.isEmpty() || vehicleNumber.isEmpty())
        return std::nullopt;
    return ServiceAnswer::firstRecord(
        soap(base,
             { QStringLiteral("getLoginCar"),
               { { QStringLiteral("carNo"), vehicleNumber }, { QStringLiteral("pwd"), password } },
               LoginSoapTimeout,
               false },
             error));
}

std::optional<QJsonObject> SynchronousOperation::httpSingleVehicleLoginWithVehicleNumber(const QString &vehicleNumber,
                                                                                         const QString &password,
                                                                                         ServiceError *error) const
{
    if (!passGate(Gate::Alerting, error))
        return std::nullopt;
    return ServiceAnswer::firstRecord(
        http(address(), QStringLiteral("getLoginCar"),
             { { QStringLiteral("VehicleNo"), q(vehicleNumber) }, { QStringLiteral("PassWord"), q(password) } },
             QueryTimeout, error));
}

// Fleet login

std::optional<QJsonObject> SynchronousOperation::groupLoginWithGroupName(const QString &groupName,
                                                                         const QString &password,
                                                                         ServiceError *error) const
{
    return usesHttp() ? httpGroupLoginWithGroupName(groupName, password, error)
                      : soapGroupLoginWithGroupName(groupName, password, error);
}

std::optional<QJsonObject> SynchronousOperation::soapGroupLoginWithGroupName(const QString &groupName,
                                                                             const QString &password,
                                                                             ServiceError *error) const
{
    if (!passGate(Gate::Alerting, error))
        return std::nullopt;
    const QString base = address();
    if (base.isEmpty() || groupName.isEmpty())
        return std::nullopt;
    return ServiceAnswer::firstRecord(
        soap(base,
             { QStringLiteral("getLoginUser"),
               { { QStringLiteral("userName"), groupName }, { QStringLiteral("pwd"), password } },
               LoginSoapTimeout,
               true },
             error));
}

std::optional<QJsonObject> SynchronousOperation::httpGroupLoginWithGroupName(const QString &groupName,
                                                                             const QString &password,
                                                                             ServiceError *error) const
{
    if (!passGate(Gate::Alerting, error))
        return std::nullopt;
    return ServiceAnswer::firstRecord(
        http(address(), QStringLiteral("getLoginUser"),
             { { QStringLiteral("UserName"), q(groupName) }, { QStringLiteral("PassWord"), q(password) } },
             QueryTimeout, error));
}

// Last position

std::optional<QJsonObject> SynchronousOperation::getLastGpsWithTerminalID(const QString &terminalId,
                                                                          const QString &serverHost,
                                                                          ServiceError *error) const
{
    return usesHttp() ? httpGetLastGpsWithTerminalID(terminalId, serverHost, error)
                      : soapGetLastGpsWithTerminalID(terminalId, serverHost, error);
}

std::optional<QJsonObject> SynchronousOperation::soapGetLastGpsWithTerminalID(const QString &terminalId,
                                                                              const QString &serverHost,
                                                                              ServiceError *error) const
{
    if (!passGate(Gate::Silent, error))
        return std::nullopt;
    const QString base = address();
    if (base.isEmpty() || serverHost.isEmpty())
        return std::nullopt;
    return ServiceAnswer::firstRecord(
        soap(base,
             { QStringLiteral("getLastGps"),
               { { QStringLiteral("imp_tId"), terminalId }, { QStringLiteral("serverHost"), serverHost } },
               PlatformDefault,
               true },
             error));
}

std::optional<QJsonObject> SynchronousOperation::httpGetLastGpsWithTerminalID(const QString &terminalId,
                                                                              const QString &serverHost,
                                                                              ServiceError *error) const
{
    if (!passGate(Gate::Silent, error))
        return std::nullopt;
    return ServiceAnswer::firstRecord(
        http(address(), QStringLiteral("getLastGps"),
             { { QStringLiteral("TerminalID"), q(terminalId) }, { QStringLiteral("ServerHost"), q(serverHost) } },
             QueryTimeout, error));
}

// Track

std::optional<QJsonArray> SynchronousOperation::getListGpsWithTerminalID(const QString &terminalId,
                                                                         const QString &serverHost,
                                                                         const QString &startDate,
                                                                         const QString &endDate, const QString &isZero,
                                                                         ServiceError *error) const
{
    return usesHttp() ? httpGetListGpsWithTerminalID(terminalId, serverHost, startDate, endDate, isZero, error)
                      : soapGetListGpsWithTerminalID(terminalId, serverHost, startDate, endDate, isZero, error);
}

std::optional<QJsonArray>
SynchronousOperation::soapGetListGpsWithTerminalID(const QString &terminalId, const QString &serverHost,
                                                   const QString &startDate, const QString &endDate,
                                                   const QString &isZero, ServiceError *error) const
{
    if (!passGate(Gate::Alerting, error))
        return std::nullopt;
    const QString base = address();
    if (base.isEmpty() || serverHost.isEmpty())
        return std::nullopt;
    return ServiceAnswer::nonEmptyList(soap(base,
                                            { QStringLiteral("getListGps"),
                                              { { QStringLiteral("imp_tId"), terminalId },
                                                { QStringLiteral("serverHost"), serverHost },
                                                { QStringLiteral("strDate"), startDate },
                                                { QStringLiteral("endDate"), endDate },
                                                { QStringLiteral("isZero"), isZero } },
                                              TrackTimeout,
                                              true },
                                            error));
}

std::optional<QJsonArray>
SynchronousOperation::httpGetListGpsWithTerminalID(const QString &terminalId, const QString &serverHost,
                                                   const QString &startDate, const QString &endDate,
                                                   const QString &isZero, ServiceError *error) const
{
    if (!passGate(Gate::Alerting, error))
        return std::nullopt;
    return ServiceAnswer::nonEmptyList(http(address(), QStringLiteral("getListGps"),
                                            { { QStringLiteral("TerminalID"), q(terminalId) },
                                              { QStringLiteral("ServerHost"), q(serverHost) },
                                              { QStringLiteral("BeginDate"), date(startDate) },
                                              { QStringLiteral("EndDate"), date(endDate) },
                                              { QStringLiteral("Speed"), q(isZero) } },
                                            TrackTimeout, error));
}

// Alarms

std::optional<QJsonArray> SynchronousOperation::alarmInfoQuery(const QString &terminalId, const QString &serverHost,
                                                               const QString &beginDate, const QString &endDate,
                                                               int warnType, ServiceError *error) const
{
    return usesHttp() ? httpAlarmInfoQuery(terminalId, serverHost, beginDate, endDate, warnType, error)
                      : soapAlarmInfoQuery(terminalId, serverHost, beginDate, endDate, warnType, error);
}

std::optional<QJsonArray> SynchronousOperation::soapAlarmInfoQuery(const QString &terminalId, const QString &serverHost,
                                                                   const QString &beginDate, const QString &endDate,
                                                                   int warnType, ServiceError *error) const
{
    if (!passGate(Gate::Alerting, error))
        return std::nullopt;
    return ServiceAnswer::list(soap(address(),
                                    { QStringLiteral("getWarn"),
                                      { { QStringLiteral("imp_tId"), terminalId },
                                        { QStringLiteral("serverHost"), serverHost },
                                        { QStringLiteral("strDate"), beginDate },
                                        { QStringLiteral("endDate"), endDate },
                                        { QStringLiteral("WarnType"), QString::number(warnType) } },
                                      QueryTimeout,
                                      false },
                                    error));
}

// An empty list is an answer: the query then says that there is no data.
std::optional<QJsonArray> SynchronousOperation::httpAlarmInfoQuery(const QString &terminalId, const QString &serverHost,
                                                                   const QString &beginDate, const QString &endDate,
                                                                   int warnType, ServiceError *error) const
{
    if (!passGate(Gate::Alerting, error))
        return std::nullopt;
    return ServiceAnswer::list(http(address(), QStringLiteral("getWarn"),
                                    { { QStringLiteral("TerminalID"), q(terminalId) },
                                      { QStringLiteral("BeginDate"), date(beginDate) },
                                      { QStringLiteral("EndDate"), date(endDate) },
                                      { QStringLiteral("WarnType"), QString::number(warnType) },
                                      { QStringLiteral("ServerHost"), q(serverHost) } },
                                    QueryTimeout, error));
}

// Stops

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
    if (!passGate(Gate::Alerting, error))
        return std::nullopt;
    return ServiceAnswer::list(soap(address(),
                                    { QStringLiteral("getStop"),
                                      { { QStringLiteral("imp_tId"), terminalId },
                                        { QStringLiteral("serverHost"), serverHost },
                                        { QStringLiteral("strDate"), beginDate },
                                        { QStringLiteral("endDate"), endDate } },
                                      QueryTimeout,
                                      false },
                                    error));
}

// An empty list is an answer, as for the alarms.
std::optional<QJsonArray> SynchronousOperation::httpGetStop(const QString &terminalId, const QString &serverHost,
                                                            const QString &beginDate, const QString &endDate,
                                                            ServiceError *error) const
{
    if (!passGate(Gate::Alerting, error))
        return std::nullopt;
    return ServiceAnswer::list(http(address(), QStringLiteral("getStop"),
                                    { { QStringLiteral("TerminalID"), q(terminalId) },
                                      { QStringLiteral("BeginDate"), date(beginDate) },
                                      { QStringLiteral("EndDate"), date(endDate) },
                                      { QStringLiteral("ServerHost"), q(serverHost) } },
                                    QueryTimeout, error));
}

// Mileage

std::optional<QString> SynchronousOperation::getRange(const QString &terminalId, const QString &serverHost,
                                                      const QString &beginDate, const QString &endDate,
                                                      ServiceError *error) const
{
    return usesHttp() ? httpGetRange(terminalId, serverHost, beginDate, endDate, error)
                      : soapGetRange(terminalId, serverHost, beginDate, endDate, error);
}

std::optional<QString> SynchronousOperation::soapGetRange(const QString &terminalId, const QString &serverHost,
                                                          const QString &beginDate, const QString &endDate,
                                                          ServiceError *error) const
{
    if (!passGate(Gate::Alerting, error))
        return std::nullopt;
    return ServiceAnswer::text(soap(address(),
                                    { QStringLiteral("getRange"),
                                      { { QStringLiteral("imp_tId"), terminalId },
                                        { QStringLiteral("serverHost"), serverHost },
                                        { QStringLiteral("strDate"), beginDate },
                                        { QStringLiteral("endDate"), endDate } },
                                      QueryTimeout,
                                      false },
                                    error));
}

std::optional<QString> SynchronousOperation::httpGetRange(const QString &terminalId, const QString &serverHost,
                                                          const QString &beginDate, const QString &endDate,
                                                          ServiceError *error) const
{
    if (!passGate(Gate::Alerting, error))
        return std::nullopt;
    return ServiceAnswer::text(http(address(), QStringLiteral("getRange"),
                                    { { QStringLiteral("TerminalID"), q(terminalId) },
                                      { QStringLiteral("BeginDate"), date(beginDate) },
                                      { QStringLiteral("EndDate"), date(endDate) },
                                      { QStringLiteral("ServerHost"), q(serverHost) } },
                                    QueryTimeout, error));
}

// Multimedia list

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
    if (!passGate(Gate::Alerting, error))
        return std::nullopt;
    return ServiceAnswer::list(soap(address(),
                                    { QStringLiteral("getMultiMedia"),
                                      { { QStringLiteral("TerminalID"), terminalId },
                                        { QStringLiteral("MMType"), mmType },
                                        { QStringLiteral("strDate"), beginDate },
                                        { QStringLiteral("endDate"), endDate } },
                                      QueryTimeout,
                                      false },
                                    error));
}

// An empty list is an answer, as for the alarms.
std::optional<QJsonArray> SynchronousOperation::httpGetMultiMedia(const QString &terminalId, const QString &serverHost,
                                                                  const QString &mmType, const QString &beginDate,
                                                                  const QString &endDate, ServiceError *error) const
{
    if (!passGate(Gate::Alerting, error))
        return std::nullopt;
    return ServiceAnswer::list(http(address(), QStringLiteral("getMultiMediaList"),
                                    { { QStringLiteral("TerminalID"), q(terminalId) },
                                      { QStringLiteral("BeginDate"), date(beginDate) },
                                      { QStringLiteral("EndDate"), date(endDate) },
                                      { QStringLiteral("ServerHost"), q(serverHost) },
                                      { QStringLiteral("MMType"), q(mmType) } },
                                    QueryTimeout, error));
}

// Vehicle password

bool SynchronousOperation::updateCarPassword(const QString &terminalId, const QString &oldPassword,
                                             const QString &newPassword, ServiceError *error) const
{
    return usesHttp() ? httpUpdateCarPassword(terminalId, oldPassword, newPassword, error)
                      : soapUpdateCarPassword(terminalId, oldPassword, newPassword, error);
}

bool SynchronousOperation::soapUpdateCarPassword(const QString &terminalId, const QString &oldPassword,
                                                 const QString &newPassword, ServiceError *error) const
{
    if (!passGate(Gate::Alerting, error))
        return false;
    const QString base = address();
    if (base.isEmpty())
        return false;
    return ServiceAnswer::trueFlag(soap(base,
                                        { QStringLiteral("UpdateCarPwd"),
                                          { { QStringLiteral("carID"), terminalId },
                                            { QStringLiteral("oldPwd"), oldPassword },
                                            { QStringLiteral("newPwd"), newPassword } },
                                          PlatformDefault,
                                          true },
                                        error));
}

// The standard group's service does not ask for the old password.
bool SynchronousOperation::httpUpdateCarPassword(const QString &terminalId, const QString &, const QString &newPassword,
                                                 ServiceError *error) const
{
    if (!passGate(Gate::Alerting, error))
        return false;
    return ServiceAnswer::trueFlag(
        http(address(), QStringLiteral("UpdateCarPwd"),
             { { QStringLiteral("TerminalID"), q(terminalId) }, { QStringLiteral("NewPwd"), q(newPassword) } },
             QueryTimeout, error));
}

// Push binding

bool SynchronousOperation::updateCarDeviceToken(const QString &terminalId, const QString &password,
                                                const QString &deviceToken, ServiceError *error) const
{
    return usesHttp() ? httpUpdateCarDeviceToken(terminalId, password, deviceToken, error)
                      : soapUpdateCarDeviceToken(terminalId, password, deviceToken, error);
}

bool SynchronousOperation::soapUpdateCarDeviceToken(const QString &terminalId, const QString &password,
                                                    const QString &deviceToken, ServiceError *error) const
{
    if (!passGate(Gate::Alerting, error))
        return false;
    const QString base = address();
    if (base.isEmpty())
        return false;
    return ServiceAnswer::trueFlag(soap(base,
                                        { QStringLiteral("UpdateCarPID"),
                                          { { QStringLiteral("Cid"), terminalId },
                                            { QStringLiteral("pwd"), password },
                                            { QStringLiteral("newPid"), deviceToken } },
                                          PlatformDefault,
                                          true },
                                        error));
}

// The standard group's service binds without the vehicle password; type 2 is
// this kind of phone.
bool SynchronousOperation::httpUpdateCarDeviceToken(const QString &terminalId, const QString &,
                                                    const QString &deviceToken, ServiceError *error) const
{
    if (!passGate(Gate::Alerting, error))
        return false;
    return ServiceAnswer::trueFlag(http(address(), QStringLiteral("UpdateCarPushID"),
                                        { { QStringLiteral("TerminalID"), q(terminalId) },
                                          { QStringLiteral("DeviceID"), q(deviceToken) },
                                          { QStringLiteral("DeviceType"), QStringLiteral("2") } },
                                        QueryTimeout, error));
}

// Vehicle information

std::optional<QJsonObject> SynchronousOperation::getVehicleInfo(const QString &terminalId, ServiceError *error) const
{
    return usesHttp() ? httpGetVehicleInfo(terminalId, error) : soapGetVehicleInfo(terminalId, error);
}

std::optional<QJsonObject> SynchronousOperation::soapGetVehicleInfo(const QString &terminalId,
                                                                    ServiceError *error) const
{
    if (!passGate(Gate::Alerting, error))
        return std::nullopt;
    return ServiceAnswer::record(soap(
        address(),
        { QStringLiteral("getVehicleInfo"), { { QStringLiteral("TerminalID"), terminalId } }, QueryTimeout, false },
        error));
}

std::optional<QJsonObject> SynchronousOperation::httpGetVehicleInfo(const QString &terminalId,
                                                                    ServiceError *error) const
{
    if (!passGate(Gate::Alerting, error))
        return std::nullopt;
    return ServiceAnswer::record(http(address(), QStringLiteral("getVehicleInfo"),
                                      { { QStringLiteral("TerminalID"), q(terminalId) } }, QueryTimeout, error));
}

// Operations of one dialect

// The service expects the terminal ID followed by an encoded blank.
std::optional<QJsonArray> SynchronousOperation::getFuelamountAndMileage(
    const QString &terminalId, const QString &beginDate, const QString &endDate, const QString &serverHost,
    const QString &resistance, const QString &speed, ServiceError *error) const
{
    if (!passGate(Gate::Alerting, error))
        return std::nullopt;
    return ServiceAnswer::list(http(address(), QStringLiteral("getFuelamountAndMileage"),
                                    { { QStringLiteral("TerminalID"), q(terminalId) + QLatin1String("%20") },
                                      { QStringLiteral("BeginDate"), date(beginDate) },
                                      { QStringLiteral("EndDate"), date(endDate) },
                                      { QStringLiteral("ServerHost"), q(serverHost) },
                                      { QStringLiteral("FuelAmount"), q(resistance) },
                                      { QStringLiteral("Speed"), q(speed) } },
                                    QueryTimeout, error));
}

std::optional<QJsonObject> SynchronousOperation::getMultiMedia4getMultiMediaList(const QString &terminalId,
                                                                                 const QString &serverHost,
                                                                                 const QString &mmId,
                                                                                 const QString &gpsDate,
                                                                                 ServiceError *error) const
{
    if (!passGate(Gate::Alerting, error))
        return std::nullopt;
    return ServiceAnswer::record(http(address(), QStringLiteral("getMultiMedia"),
                                      { { QStringLiteral("TerminalID"), q(terminalId) },
                                        { QStringLiteral("GpsDate"), date(gpsDate) },
                                        { QStringLiteral("ServerHost"), q(serverHost) },
                                        { QStringLiteral("MMID"), q(mmId) } },
                                      QueryTimeout, error));
}

bool SynchronousOperation::updateUserPassword(const QString &userId, const QString &oldPassword,
                                              const QString &newPassword, ServiceError *error) const
{
    if (!passGate(Gate::Alerting, error))
        return false;
    const QString base = address();
    if (base.isEmpty() || oldPassword == newPassword)
        return false;
    return ServiceAnswer::trueFlag(soap(base,
                                        { QStringLiteral("UpdateUserPwd"),
                                          { { QStringLiteral("Uid"), userId },
                                            { QStringLiteral("oldPwd"), oldPassword },
                                            { QStringLiteral("newPwd"), newPassword } },
                                          PlatformDefault,
                                          true },
                                        error));
}

std::optional<QJsonObject> SynchronousOperation::getHttpDataWithURL(const QString &url, ServiceError *error) const
{
    if (!passGate(Gate::Silent, error))
        return std::nullopt;
    return ServiceAnswer::firstRecord(ServiceRequest::getHttp(url, QueryTimeout, error));
}
