#pragma once

#include "FakeHttpServer.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <functional>
#include <optional>

// One vehicle as the monitoring web service knows it.
struct FakeVehicle
{
    QString plate;
    QString password;
    // The terminal's 11-digit phone number.
    QString terminalId;
    QString endServerDate = QStringLiteral("2030-12-31 00:00:00");
    QString available = QStringLiteral("true");
    QString phoneId;
    QString adPhoneId;
    QString dbHost = QStringLiteral("127.0.0.1");
    QString dbPort = QStringLiteral("1433");
    QString phHost = QStringLiteral("127.0.0.1");
    QString phPort = QStringLiteral("8674");
    QString department = QStringLiteral("演示车队");

    // Position in millionths of a degree (WGS-84), km/h, degrees.
    qint64 latitude = 31859600;
    qint64 longitude = 117271000;
    int speed = 0;
    int direction = 0;
    QString gpsTime = QStringLiteral("2013-05-01 08:30:00");

    // Rows of the period queries. Empty lists are made up for the period
    // asked (a track every 10 minutes, an alarm every 6 hours, a stop every
    // 12 hours, a fuel sample every 30 minutes, a picture a day).
    QJsonArray track;
    QJsonArray alarms;
    QJsonArray stops;
    QJsonArray fuelSamples;
    QJsonArray multimedia;
    // Pictures by multimedia ID.
    QHash<QString, QByteArray> pictures;
    // The mileage query's answer for any day.
    QString mileage = QStringLiteral("12.5");
    // Static information; made up from the fields above when empty.
    QJsonObject info;

    QJsonObject loginRecord() const;
};

struct FakeFleetUser
{
    QString name;
    QString password;
    QString userId;
    QString realName;
    QString department = QStringLiteral("演示车队");
    QStringList terminalIds;
};

// The monitoring web service in both dialects on one port: HTTP GET at
// "/<operation>?..." answering JSON or text (the standard group), and SOAP 1.2
// envelopes POSTed to "/WebService.asmx" (the other group). It reads requests
// as the real server does: query values form-decoded, envelopes parsed with
// their namespaces, missing HTTP parameters refused, unknown operations
// faulted.
class FakeWebService : public FakeHttpServer
{
    Q_OBJECT
public:
    enum class Dialect { Http, Soap };

    // A request as the service understood it.
    struct Call
    {
        Dialect dialect = Dialect::Http;
        QString operation;
        // Names and decoded values in the order sent.
        QList<QPair<QString, QString>> arguments;
        RecordedRequest request;

        QString argument(const QString &name) const;
    };

    static constexpr const char *SoapPath = "/WebService.asmx";

    explicit FakeWebService(QObject *parent = nullptr);

    QString httpBaseUrl() const { return baseUrl(); }
    QString soapUrl() const { return baseUrl() + QLatin1String(SoapPath); }
    // The mobile site the login screen's page view opens.
    static constexpr const char *MobileSitePath = "/mobile/";
    // Its second page, which the first one links to (relative to the site).
    static constexpr const char *MobileSiteMorePage = "more.html";
    QString mobileSiteUrl() const;
    // The namespace the SOAP operations live in.
    QString serviceNamespace() const { return m_namespace; }
    void setServiceNamespace(const QString &ns) { m_namespace = ns; }

    void addVehicle(const FakeVehicle &vehicle);
    FakeVehicle *vehicle(const QString &terminalId);
    void addFleetUser(const FakeFleetUser &user);
    const FakeFleetUser *fleetUser(const QString &userId) const;
    void addAdvert(const QString &name, const QByteArray &imageData);
    // Two vehicles and a fleet user holding both, for the demo.
    void addDemoData();

    // Scripts one operation of one dialect (operation names as that dialect
    // spells them: "getMultiMediaList" over HTTP, "getMultiMedia" over SOAP).
    using FakeHttpServer::script;
    FakeScript &script(Dialect dialect, const QString &operation);
    // The operation's result text in place of the service's own: the HTTP
    // body, or the text of the SOAP Result element.
    void setResult(Dialect dialect, const QString &operation, const QString &resultText);
    void clearResults() { m_results.clear(); }
    // The listed requests of an operation, counted from this call (1: the
    // next one), fail with a server error; an empty list ends the failures.
    void failRequests(Dialect dialect, const QString &operation, const QList<int> &numbers);
    // Answers operations ahead of the service's own rules (the demo world's
    // records): the result text, or nothing to leave the operation to them.
    using Responder = std::function<std::optional<QString>(Dialect dialect, const QString &operation,
                                                           const QHash<QString, QString> &arguments)>;
    void setResponder(Responder responder) { m_responder = std::move(responder); }

    // Answers the track queries of the vehicles it knows (absent: the
    // vehicle's own rows as below); the rows are then cut to the period.
    using TrackSource = std::function<std::optional<QJsonArray>(const QString &terminalId, const QDateTime &from,
                                                                const QDateTime &to)>;
    void setTrackSource(TrackSource source) { m_trackSource = std::move(source); }

    // The requests that named an operation, in order.
    QList<Call> calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

Q_SIGNALS:
    // A phone was bound to the vehicle's alarm pushes (phoneId: the device
    // token's hash) or unbound from them (phoneId empty).
    void phoneBindingChanged(const QString &terminalId, const QString &phoneId);

protected:
    QString routeKey(const RecordedRequest &request) const override;
    FakeAnswer answer(const RecordedRequest &request) override;
    FakeAnswer errorAnswer(const RecordedRequest &request, int status) const override;

private:
    struct Outcome
    {
        QString result;
        bool isJson = true;
    };
    using Arguments = QHash<QString, QString>;

    FakeAnswer answerHttp(const RecordedRequest &request);
    static FakeAnswer mobileSite(const QString &page);
    FakeAnswer answerSoap(const RecordedRequest &request);
    std::optional<Outcome> perform(Dialect dialect, const QString &operation, const Arguments &args);
    QString soapResponse(const QString &operation, const QString &result) const;
    QString soapFault(const QString &reason) const;

    QString loginCar(const QString &plate, const QString &password) const;
    QString loginUser(const QString &name, const QString &password) const;
    QString lastGps(const QString &terminalId) const;
    QString periodRows(const QString &terminalId, const QString &kind, const QString &begin, const QString &end,
                       const std::function<bool(const QJsonObject &)> &keep = {}) const;
    QString picture(const QString &terminalId, const QString &mmId) const;
    QString vehicleInfo(const QString &terminalId) const;

    QString m_namespace;
    QList<FakeVehicle> m_vehicles;
    // Terminal ID -> place in m_vehicles, checked before use.
    QHash<QString, qsizetype> m_vehicleIndex;
    QList<FakeFleetUser> m_users;
    QHash<QString, QByteArray> m_adverts;
    QStringList m_advertOrder;
    QHash<QString, QString> m_results;
    bool failsNow(Dialect dialect, const QString &operation);
    struct Failing
    {
        QList<int> numbers;
        int seen = 0;
    };
    QHash<QString, Failing> m_failing;
    Responder m_responder;
    QList<Call> m_calls;
    TrackSource m_trackSource;
};
