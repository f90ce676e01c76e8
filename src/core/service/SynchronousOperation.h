#pragma once

#include "core/service/ServiceError.h"
#include "core/service/ServiceRequest.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

// Where the web service is and which dialect it speaks.
struct ServiceEndpoint
{
    // Base address without a trailing slash.
    QString address;
    // Server-group label: "部标" selects the HTTP dialect, anything else SOAP.
    QString groupLabel;
};

// The client of the monitoring web service: one blocking call per service
// operation, on worker threads only. Each facade reads the endpoint anew and
// forwards its arguments unchanged to the HTTP form under the standard group,
// to the SOAP form otherwise. Failures give null (or false) and, in the slot
// when one is given, code 1 (network unreachable, nothing sent) or code 2
// (transfer failed) of "kNetworkStatusDomain"; a failed precondition, an HTTP
// error status or an answer of another form give null without an error.
class SynchronousOperation
{
public:
    using EndpointSource = std::function<ServiceEndpoint()>;

    // The instance the application uses: the address and group label of the
    // settings, read anew on every call.
    static SynchronousOperation &sharedInstance();
    // An instance on another endpoint (tests, tools).
    explicit SynchronousOperation(EndpointSource endpoint);

    // The endpoint as the next call reads it.
    ServiceEndpoint endpoint() const { return m_endpoint(); }

    static bool usesHttpDialect(const QString &groupLabel);
    static QString utilForDate(const QString &date);

    // Login as one vehicle: its record.
    std::optional<QJsonObject> singleVehicleLoginWithVehicleNumber(const QString &vehicleNumber,
                                                                   const QString &password,
                                                                   ServiceError *error = nullptr) const;
    std::optional<QJsonObject> soapSingleVehicleLoginWithVehicleNumber(const QString &vehicleNumber,
                                                                       const QString &password,
                                                                       ServiceError *error = nullptr) const;
    std::optional<QJsonObject> httpSingleVehicleLoginWithVehicleNumber(const QString &vehicleNumber,
                                                                       const QString &password,
                                                                       ServiceError *error = nullptr) const;

    // Login as a fleet user: the fleet record with its vehicles.
    std::optional<QJsonObject> groupLoginWithGroupName(const QString &groupName, const QString &password,
                                                       ServiceError *error = nullptr) const;
    std::optional<QJsonObject> soapGroupLoginWithGroupName(const QString &groupName, const QString &password,
                                                           ServiceError *error = nullptr) const;
    std::optional<QJsonObject> httpGroupLoginWithGroupName(const QString &groupName, const QString &password,
                                                           ServiceError *error = nullptr) const;

    // The last position of a vehicle (silent gate).
    std::optional<QJsonObject> getLastGpsWithTerminalID(const QString &terminalId, const QString &serverHost,
                                                        ServiceError *error = nullptr) const;
    std::optional<QJsonObject> soapGetLastGpsWithTerminalID(const QString &terminalId, const QString &serverHost,
                                                            ServiceError *error = nullptr) const;
    std::optional<QJsonObject> httpGetLastGpsWithTerminalID(const QString &terminalId, const QString &serverHost,
                                                            ServiceError *error = nullptr) const;

    // The track of a period, at or above the minimum speed.
    std::optional<QJsonArray> getListGpsWithTerminalID(const QString &terminalId, const QString &serverHost,
                                                       const QString &startDate, const QString &endDate,
                                                       const QString &isZero, ServiceError *error = nullptr) const;
    std::optional<QJsonArray> soapGetListGpsWithTerminalID(const QString &terminalId, const QString &serverHost,
                                                           const QString &startDate, const QString &endDate,
                                                           const QString &isZero, ServiceError *error = nullptr) const;
    std::optional<QJsonArray> httpGetListGpsWithTerminalID(const QString &terminalId, const QString &serverHost,
                                                           const QString &startDate, const QString &endDate,
                                                           const QString &isZero, ServiceError *error = nullptr) const;

    // Alarm rows of a period (type -1: all types).
    std::optional<QJsonArray> alarmInfoQuery(const QString &terminalId, const QString &serverHost,
                                             const QString &beginDate, const QString &endDate, int warnType,
                                             ServiceError *error = nullptr) const;
    std::optional<QJsonArray> soapAlarmInfoQuery(const QString &terminalId, const QString &serverHost,
                                                 const QString &beginDate, const QString &endDate, int warnType,
                                                 ServiceError *error = nullptr) const;
    std::optional<QJsonArray> httpAlarmInfoQuery(const QString &terminalId, const QString &serverHost,
                                                 const QString &beginDate, const QString &endDate, int warnType,
                                                 ServiceError *error = nullptr) const;

    // Stop periods.
    std::optional<QJsonArray> getStop(const QString &terminalId, const QString &serverHost, const QString &beginDate,
                                      const QString &endDate, ServiceError *error = nullptr) const;
    std::optional<QJsonArray> soapGetStop(const QString &terminalId, const QString &serverHost,
                                          const QString &beginDate, const QString &endDate,
                                          ServiceError *error = nullptr) const;
    std::optional<QJsonArray> httpGetStop(const QString &terminalId, const QString &serverHost,
                                          const QString &beginDate, const QString &endDate,
                                          ServiceError *error = nullptr) const;

    // The mileage of a period, as the service writes it.
    std::optional<QString> getRange(const QString &terminalId, const QString &serverHost, const QString &beginDate,
                                    const QString &endDate, ServiceError *error = nullptr) const;
    std::optional<QString> soapGetRange(const QString &terminalId, const QString &serverHost, const QString &beginDate,
                                        const QString &endDate, ServiceError *error = nullptr) const;
    std::optional<QString> httpGetRange(const QString &terminalId, const QString &serverHost, const QString &beginDate,
                                        const QString &endDate, ServiceError *error = nullptr) const;

    // Multimedia records of a period.
    std::optional<QJsonArray> getMultiMedia(const QString &terminalId, const QString &serverHost, const QString &mmType,
                                            const QString &beginDate, const QString &endDate,
                                            ServiceError *error = nullptr) const;
    std::optional<QJsonArray> soapGetMultiMedia(const QString &terminalId, const QString &serverHost,
                                                const QString &mmType, const QString &beginDate, const QString &endDate,
                                                ServiceError *error = nullptr) const;
    std::optional<QJsonArray> httpGetMultiMedia(const QString &terminalId, const QString &serverHost,
                                                const QString &mmType, const QString &beginDate, const QString &endDate,
                                                ServiceError *error = nullptr) const;

    // Vehicle password change.
    bool updateCarPassword(const QString &terminalId, const QString &oldPassword, const QString &newPassword,
                           ServiceError *error = nullptr) const;
    bool soapUpdateCarPassword(const QString &terminalId, const QString &oldPassword, const QString &newPassword,
                               ServiceError *error = nullptr) const;
    bool httpUpdateCarPassword(const QString &terminalId, const QString &oldPassword, const QString &newPassword,
                               ServiceError *error = nullptr) const;

    // Binds the phone for alarm pushes (the device-token hash), or unbinds it
    // (the empty text).
    bool updateCarDeviceToken(const QString &terminalId, const QString &password, const QString &deviceToken,
                              ServiceError *error = nullptr) const;
    bool soapUpdateCarDeviceToken(const QString &terminalId, const QString &password, const QString &deviceToken,
                                  ServiceError *error = nullptr) const;
    bool httpUpdateCarDeviceToken(const QString &terminalId, const QString &password, const QString &deviceToken,
                                  ServiceError *error = nullptr) const;

    // Static vehicle information.
    std::optional<QJsonObject> getVehicleInfo(const QString &terminalId, ServiceError *error = nullptr) const;
    std::optional<QJsonObject> soapGetVehicleInfo(const QString &terminalId, ServiceError *error = nullptr) const;
    std::optional<QJsonObject> httpGetVehicleInfo(const QString &terminalId, ServiceError *error = nullptr) const;

    // HTTP only: fuel, speed and mileage samples of a period.
    std::optional<QJsonArray> getFuelamountAndMileage(const QString &terminalId, const QString &beginDate,
                                                      const QString &endDate, const QString &serverHost,
                                                      const QString &resistance, const QString &speed,
                                                      ServiceError *error = nullptr) const;
    // HTTP only: one multimedia record with its picture ("GPSTime", "Img").
    std::optional<QJsonObject> getMultiMedia4getMultiMediaList(const QString &terminalId, const QString &serverHost,
                                                               const QString &mmId, const QString &gpsDate,
                                                               ServiceError *error = nullptr) const;
    // SOAP only: fleet user password change; equal passwords send nothing.
    bool updateUserPassword(const QString &userId, const QString &oldPassword, const QString &newPassword,
                            ServiceError *error = nullptr) const;
    // A whole URL, fetched as it is (silent gate).
    std::optional<QJsonObject> getHttpDataWithURL(const QString &url, ServiceError *error = nullptr) const;

private:
    enum class Gate { Alerting, Silent };
    // The SOAP forms that check anything need a base address and their key
    // arguments; the others check nothing.
    enum class Checks { None, BaseAndArguments };

    bool usesHttp() const;
    QString address() const;
    static bool passGate(Gate gate, ServiceError *error);
    // The gate, the checks, then the request: the answer's result text, or
    // null (with the gate's or the transfer's error in the slot).
    std::optional<QString> soapText(Gate gate, Checks checks, bool argumentsPresent, const SoapCall &call,
                                    ServiceError *error) const;
    std::optional<QString> httpText(Gate gate, const QString &url, int timeoutSeconds, ServiceError *error) const;
    std::optional<QString> httpText(Gate gate, const QString &path, const ServiceArguments &encodedQuery,
                                    int timeoutSeconds, ServiceError *error) const;

    EndpointSource m_endpoint;
};
