/*
 * Drives SynchronousOperation against one local FakeWebService that speaks both the HTTP dialect
 * and SOAP. For each operation it checks the request that was sent and the shape of the answer
 * that came back. The client's endpoint callback reads m_label on every call, so a test picks the
 * dialect by setting m_label before calling: the standard group label gives the HTTP base URL, and
 * any other label gives the SOAP URL. Calls go through callWhileServing, and results are rendered
 * as text by shown. Further tests cover an unreachable network (code 1), transfer failures and
 * time-outs (code 2), error statuses, malformed answers, preconditions and the shared instance
 * built from the settings.
 */
#include "core/manager/SettingManager.h"
#include "core/service/SynchronousOperation.h"
#include "core/util/AlertSink.h"
#include "core/util/Deployment.h"
#include "platform/AppPaths.h"
#include "platform/HttpClient.h"
#include "platform/Reachability.h"
#include "platform/SecretStore.h"

#include "TestRegistry.h"
#include "peers/FakeWebService.h"
#include "peers/PeerWait.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The exact label that usesHttpDialect accepts. otherGroup is any other label, so it selects SOAP.
const QString standardGroup = QStringLiteral("部标");
const QString otherGroup = QStringLiteral("C 组");
// Set as the deployment's SOAP namespace in init and on the fake, so the client's envelope matches
// the one written out by envelope().
const QString serviceNamespace = QStringLiteral("urn:quonda-test");

const QString terminal = QStringLiteral("13800000001");
const QString host = QStringLiteral("10.0.0.5");
const QString begin = QStringLiteral("2013-05-01 08:30:00");
const QString end = QStringLiteral("2013-05-01 18:00:00");
// The begin date as utilForDate puts it into an HTTP query: the blank becomes %20 and the colons
// are kept.
const QString beginSent = QStringLiteral("2013-05-01%2008:30:00");
const QString endSent = QStringLiteral("2013-05-01%2018:00:00");

// A result as text: "null", compact JSON, "text:<answer>" or the flag.
QString shown(const std::optional<QJsonObject> &value)
{
    return value ? QString::fromUtf8(QJsonDocument(*value).toJson(QJsonDocument::Compact)) : QStringLiteral("null");
}
QString shown(const std::optional<QJsonArray> &value)
{
    return value ? QString::fromUtf8(QJsonDocument(*value).toJson(QJsonDocument::Compact)) : QStringLiteral("null");
}
QString shown(const std::optional<QString> &value)
{
    // The "text:" prefix tells a text answer apart from both JSON and a missing answer.
    return value ? QStringLiteral("text:") + *value : QStringLiteral("null");
}
QString shown(bool value)
{
    // A flag operation that fails shows "false", not "null", which is why later checks accept
    // either.
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

using Call = std::function<QString(const SynchronousOperation &, ServiceError *)>;

// The envelope the service must receive, written out here on its own so that
// a change of the client's envelope shows.
QString envelope(const QString &operation, const QString &arguments)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
               "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
               "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><%1 xmlns=\"%2\">%3</%1>"
               "</soap12:Body></soap12:Envelope>")
        .arg(operation, serviceNamespace, arguments);
}

// Every operation, by name, with fixed arguments.
QHash<QString, Call> operations()
{
    using S = SynchronousOperation;
    // The keys are the names the data rows use. Each entry calls one client method with fixed
    // arguments and renders the result, so any test can run an operation by name.
    // unreachableSendsNothing_data goes over all keys, so an operation added here also gets rows
    // there.
    return {
        { "login",
          [](const S &s, ServiceError *e) {
              // The plate starts with a non-ASCII character, which checks UTF-8 handling in both
              // dialects.
              return shown(s.singleVehicleLoginWithVehicleNumber(QStringLiteral("京A12345"), QStringLiteral("pw1"), e));
          } },
        { "groupLogin",
          [](const S &s, ServiceError *e) {
              return shown(s.groupLoginWithGroupName(QStringLiteral("fleet"), QStringLiteral("pw1"), e));
          } },
        { "lastGps", [](const S &s, ServiceError *e) { return shown(s.getLastGpsWithTerminalID(terminal, host, e)); } },
        { "listGps",
          [](const S &s, ServiceError *e) {
              return shown(s.getListGpsWithTerminalID(terminal, host, begin, end, QStringLiteral("5"), e));
          } },
        { "alarms",
          [](const S &s, ServiceError *e) { return shown(s.alarmInfoQuery(terminal, host, begin, end, -1, e)); } },
        { "stops", [](const S &s, ServiceError *e) { return shown(s.getStop(terminal, host, begin, end, e)); } },
        { "range", [](const S &s, ServiceError *e) { return shown(s.getRange(terminal, host, begin, end, e)); } },
        { "media",
          [](const S &s, ServiceError *e) {
              return shown(s.getMultiMedia(terminal, host, QStringLiteral("1"), begin, end, e));
          } },
        { "carPassword",
          [](const S &s, ServiceError *e) {
              return shown(s.updateCarPassword(terminal, QStringLiteral("old1"), QStringLiteral("new2"), e));
          } },
        { "deviceToken",
          [](const S &s, ServiceError *e) {
              return shown(s.updateCarDeviceToken(terminal, QStringLiteral("pw1"), QStringLiteral("abc123"), e));
          } },
        { "vehicleInfo", [](const S &s, ServiceError *e) { return shown(s.getVehicleInfo(terminal, e)); } },
        { "fuel",
          [](const S &s, ServiceError *e) {
              return shown(
                  s.getFuelamountAndMileage(terminal, begin, end, host, QStringLiteral("3"), QStringLiteral("20"), e));
          } },
        { "picture",
          [](const S &s, ServiceError *e) {
              return shown(s.getMultiMedia4getMultiMediaList(terminal, host, QStringLiteral("MM7"), begin, e));
          } },
        { "userPassword",
          [](const S &s, ServiceError *e) {
              return shown(
                  s.updateUserPassword(QStringLiteral("7"), QStringLiteral("old1"), QStringLiteral("new2"), e));
          } },
    };
}
} // namespace

// Lets the dialect enum serve as a QTest data column and be compared with QCOMPARE.
Q_DECLARE_METATYPE(FakeWebService::Dialect)

class TestSynchronousOperation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void everyOperation_data();
    void everyOperation();
    void dialectIsReadOnEveryCall();
    void sharedInstanceFollowsTheSettings();
    void oneDialectOperationsIgnoreTheGroup();
    void soapContentLengthCountsUtf8Bytes();
    void hostileValuesStayValues_data();
    void hostileValuesStayValues();
    void unreachableSendsNothing_data();
    void unreachableSendsNothing();
    void transferFailureIsCodeTwo_data();
    void transferFailureIsCodeTwo();
    void httpErrorStatusIsNoAnswer_data();
    void httpErrorStatusIsNoAnswer();
    void malformedAnswers_data();
    void malformedAnswers();
    void emptyListsByDialect();
    void soapPreconditionsSendNothing_data();
    void soapPreconditionsSendNothing();
    void emptyArgumentsAreSent();
    void timeoutsPerOperation_data();
    void timeoutsPerOperation();
    void fakeServesItsOwnData();

private:
    QString callOnWorker(const QString &operation, ServiceError *error = nullptr);

    // Listens once for the whole class. cleanup clears its recorded requests, calls, scripts and
    // results after each test.
    FakeWebService m_fake;
    // Read by the endpoint callback on every call, so setting it between calls switches dialect
    // and URL.
    QString m_label;
    // Built once in initTestCase. Its callback reads m_label and the fake's URLs at call time.
    std::unique_ptr<SynchronousOperation> m_client;
    QList<AlertRequest> m_alerts;
};

void TestSynchronousOperation::initTestCase()
{
    QVERIFY(m_fake.listenLocal());
    m_fake.setServiceNamespace(serviceNamespace);
    m_client = std::make_unique<SynchronousOperation>([this] {
        return ServiceEndpoint { SynchronousOperation::usesHttpDialect(m_label) ? m_fake.httpBaseUrl()
                                                                                : m_fake.soapUrl(),
                                 m_label };
    });
    // Alerts are collected here, and tests count them after processEvents.
    AlertSink::setPresenter([this](const AlertRequest &alert) { m_alerts.append(alert); });
}

// The presenter captures this test object, which is gone before the next
// class of the executable runs.
void TestSynchronousOperation::cleanupTestCase()
{
    AlertSink::setPresenter({});
}

void TestSynchronousOperation::init()
{
    // The client's envelope namespace comes from this setting; without it the envelope would not
    // match envelope().
    Deployment::setValue(Deployment::SoapNamespace, serviceNamespace);
    // Forced reachable so that calls are sent. unreachableSendsNothing forces it to false instead.
    Reachability::setOverride(true);
    // Rows that need SOAP set m_label themselves.
    m_label = standardGroup;
    m_alerts.clear();
}

void TestSynchronousOperation::cleanup()
{
    m_fake.clearRequests();
    m_fake.clearCalls();
    m_fake.clearScripts();
    m_fake.clearResults();
    // Resets the scale so that a shortened time-out from timeoutsPerOperation does not carry over
    // into the next test.
    HttpClient::setTimeoutScale(1.0);
    Reachability::setOverride(std::nullopt);
    Deployment::clearOverrides();
}

QString TestSynchronousOperation::callOnWorker(const QString &operation, ServiceError *error)
{
    // An unknown name gives an empty function, and Q_ASSERT stops there in debug builds.
    const Call call = operations().value(operation);
    Q_ASSERT(call);
    // The lambda captures the raw pointer and the error slot, both owned here. callWhileServing
    // returns the call's result.
    const SynchronousOperation *client = m_client.get();
    return callWhileServing([call, client, error] { return call(*client, error); });
}

void TestSynchronousOperation::everyOperation_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("label");
    QTest::addColumn<FakeWebService::Dialect>("dialect");
    QTest::addColumn<QString>("serviceOperation");
    // HTTP: the request target; SOAP: the envelope.
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");

    const auto http = FakeWebService::Dialect::Http;
    const auto soap = FakeWebService::Dialect::Soap;
    // The service answers with a list of one record, and login returns that record on its own.
    const QString record = QStringLiteral(R"([{"VehicleNO":"京A12345","TerminalID":"13800000001"}])");
    // Keys come back in the JSON object's order.
    const QString first = QStringLiteral(R"({"TerminalID":"13800000001","VehicleNO":"京A12345"})");

    // HTTP login sends VehicleNo and PassWord, with the plate percent-encoded as UTF-8.
    QTest::newRow("http login") << "login" << standardGroup << http << "getLoginCar"
                                << "/getLoginCar?VehicleNo=%E4%BA%ACA12345&PassWord=pw1" << record << first;
    QTest::newRow("http fleet login") << "groupLogin" << standardGroup << http << "getLoginUser"
                                      << "/getLoginUser?UserName=fleet&PassWord=pw1"
                                      << R"([{"UserID":"7","CarMsg":[]}])"
                                      << R"({"CarMsg":[],"UserID":"7"})";
    // The HTTP last position accepts a bare object.
    QTest::newRow("http last position") << "lastGps" << standardGroup << http << "getLastGps"
                                        << "/getLastGps?TerminalID=13800000001&ServerHost=10.0.0.5"
                                        << R"({"Latitude":31859600})"
                                        << R"({"Latitude":31859600})";
    QTest::newRow("http track") << "listGps" << standardGroup << http << "getListGps"
                                << "/getListGps?TerminalID=13800000001&ServerHost=10.0.0.5&BeginDate=" + beginSent
            + "&EndDate=" + endSent + "&Speed=5"
                                << R"([{"Speed":5},{"Speed":6}])"
                                << R"([{"Speed":5},{"Speed":6}])";
    QTest::newRow("http alarms") << "alarms" << standardGroup << http << "getWarn"
                                 << "/getWarn?TerminalID=13800000001&BeginDate=" + beginSent + "&EndDate=" + endSent
            + "&WarnType=-1&ServerHost=10.0.0.5"
                                 << R"([{"WarnType":1}])"
                                 << R"([{"WarnType":1}])";
    QTest::newRow("http stops") << "stops" << standardGroup << http << "getStop"
                                << "/getStop?TerminalID=13800000001&BeginDate=" + beginSent + "&EndDate=" + endSent
            + "&ServerHost=10.0.0.5"
                                << R"([{"BTime":"x"}])"
                                << R"([{"BTime":"x"}])";
    // The mileage answer is plain text and comes back unparsed, with the text: prefix.
    QTest::newRow("http mileage") << "range" << standardGroup << http << "getRange"
                                  << "/getRange?TerminalID=13800000001&BeginDate=" + beginSent + "&EndDate=" + endSent
            + "&ServerHost=10.0.0.5"
                                  << "12.5"
                                  << "text:12.5";
    QTest::newRow("http multimedia") << "media" << standardGroup << http << "getMultiMediaList"
                                     << "/getMultiMediaList?TerminalID=13800000001&BeginDate=" + beginSent
            + "&EndDate=" + endSent + "&ServerHost=10.0.0.5&MMType=1"
                                     << R"([{"ID":"9"}])"
                                     << R"([{"ID":"9"}])";
    // The HTTP form sends only the new password; the old one is not in the query.
    QTest::newRow("http car password") << "carPassword" << standardGroup << http << "UpdateCarPwd"
                                       << "/UpdateCarPwd?TerminalID=13800000001&NewPwd=new2"
                                       << "true"
                                       << "true";
    // The HTTP push binding adds DeviceType=2 by itself.
    QTest::newRow("http push binding") << "deviceToken" << standardGroup << http << "UpdateCarPushID"
                                       << "/UpdateCarPushID?TerminalID=13800000001&DeviceID=abc123&DeviceType=2"
                                       << "true"
                                       << "true";
    QTest::newRow("http vehicle info") << "vehicleInfo" << standardGroup << http << "getVehicleInfo"
                                       << "/getVehicleInfo?TerminalID=13800000001"
                                       << R"({"SimNo":"1"})"
                                       << R"({"SimNo":"1"})";
    // The operations of one dialect go to the configured address whatever the group.
    QTest::newRow("fuel") << "fuel" << standardGroup << http << "getFuelamountAndMileage"
                          << "/getFuelamountAndMileage?TerminalID=13800000001%20&BeginDate=" + beginSent
            + "&EndDate=" + endSent + "&ServerHost=10.0.0.5&FuelAmount=3&Speed=20"
                          << R"([{"FuelAmount":3}])"
                          << R"([{"FuelAmount":3}])";
    // The picture request sends the begin date as GpsDate, in the same encoded date form.
    QTest::newRow("picture") << "picture" << standardGroup << http << "getMultiMedia"
                             << "/getMultiMedia?TerminalID=13800000001&GpsDate=" + beginSent
            + "&ServerHost=10.0.0.5&MMID=MM7"
                             << R"({"GPSTime":"t","Img":"AAAA"})"
                             << R"({"GPSTime":"t","Img":"AAAA"})";
    // The user password change is sent as SOAP. oneDialectOperationsIgnoreTheGroup shows it stays
    // SOAP even under the HTTP label.
    QTest::newRow("user password") << "userPassword" << otherGroup << soap << "UpdateUserPwd"
                                   << envelope("UpdateUserPwd",
                                               "<Uid>7</Uid><oldPwd>old1</oldPwd><newPwd>new2</newPwd>")
                                   << "true"
                                   << "true";

    // SOAP arguments have their own element names and keep the text as it is, with the plate
    // unencoded.
    QTest::newRow("soap login") << "login" << otherGroup << soap << "getLoginCar"
                                << envelope("getLoginCar", "<carNo>京A12345</carNo><pwd>pw1</pwd>") << record << first;
    QTest::newRow("soap fleet login") << "groupLogin" << otherGroup << soap << "getLoginUser"
                                      << envelope("getLoginUser", "<userName>fleet</userName><pwd>pw1</pwd>")
                                      << R"({"UserID":"7"})"
                                      << R"({"UserID":"7"})";
    // SOAP last position takes the first record of a list, where the HTTP form took a bare object.
    QTest::newRow("soap last position") << "lastGps" << otherGroup << soap << "getLastGps"
                                        << envelope("getLastGps",
                                                    "<imp_tId>13800000001</imp_tId><serverHost>10.0.0.5</serverHost>")
                                        << R"([{"Speed":3}])"
                                        << R"({"Speed":3})";
    // SOAP dates are sent with their blank and are not encoded. The speed argument goes into the
    // isZero element.
    QTest::newRow("soap track") << "listGps" << otherGroup << soap << "getListGps"
                                << envelope("getListGps",
                                            "<imp_tId>13800000001</imp_tId><serverHost>10.0.0.5</serverHost>"
                                            "<strDate>2013-05-01 08:30:00</strDate><endDate>2013-05-01 "
                                            "18:00:00</endDate><isZero>5</isZero>")
                                << R"([{"Speed":5}])"
                                << R"([{"Speed":5}])";
    QTest::newRow("soap alarms") << "alarms" << otherGroup << soap << "getWarn"
                                 << envelope("getWarn",
                                             "<imp_tId>13800000001</imp_tId><serverHost>10.0.0.5</serverHost>"
                                             "<strDate>2013-05-01 08:30:00</strDate><endDate>2013-05-01 "
                                             "18:00:00</endDate><WarnType>-1</WarnType>")
                                 << "[]"
                                 << "[]";
    QTest::newRow("soap stops") << "stops" << otherGroup << soap << "getStop"
                                << envelope("getStop",
                                            "<imp_tId>13800000001</imp_tId><serverHost>10.0.0.5</serverHost>"
                                            "<strDate>2013-05-01 08:30:00</strDate><endDate>2013-05-01 "
                                            "18:00:00</endDate>")
                                << R"([{"BTime":"x"}])"
                                << R"([{"BTime":"x"}])";
    QTest::newRow("soap mileage") << "range" << otherGroup << soap << "getRange"
                                  << envelope("getRange",
                                              "<imp_tId>13800000001</imp_tId><serverHost>10.0.0.5</serverHost>"
                                              "<strDate>2013-05-01 08:30:00</strDate><endDate>2013-05-01 "
                                              "18:00:00</endDate>")
                                  << "7.25"
                                  << "text:7.25";
    // The SOAP media form is called getMultiMedia and sends no host.
    QTest::newRow("soap multimedia without host")
        << "media" << otherGroup << soap << "getMultiMedia"
        << envelope("getMultiMedia",
                    "<TerminalID>13800000001</TerminalID><MMType>1</MMType>"
                    "<strDate>2013-05-01 08:30:00</strDate><endDate>2013-05-01 18:00:00</endDate>")
        << R"([{"ID":"9"}])"
        << R"([{"ID":"9"}])";
    // SOAP sends the old password as well.
    QTest::newRow("soap car password with the old one")
        << "carPassword" << otherGroup << soap << "UpdateCarPwd"
        << envelope("UpdateCarPwd", "<carID>13800000001</carID><oldPwd>old1</oldPwd><newPwd>new2</newPwd>") << "true"
        << "true";
    // The SOAP push binding is UpdateCarPID and sends the password. The answer "false" comes back
    // as false with no error.
    QTest::newRow("soap push binding") << "deviceToken" << otherGroup << soap << "UpdateCarPID"
                                       << envelope("UpdateCarPID",
                                                   "<Cid>13800000001</Cid><pwd>pw1</pwd><newPid>abc123</newPid>")
                                       << "false"
                                       << "false";
    QTest::newRow("soap vehicle info") << "vehicleInfo" << otherGroup << soap << "getVehicleInfo"
                                       << envelope("getVehicleInfo", "<TerminalID>13800000001</TerminalID>")
                                       << R"({"SimNo":"1"})"
                                       << R"({"SimNo":"1"})";
}

void TestSynchronousOperation::everyOperation()
{
    QFETCH(QString, operation);
    QFETCH(QString, label);
    QFETCH(FakeWebService::Dialect, dialect);
    QFETCH(QString, serviceOperation);
    QFETCH(QString, sent);
    QFETCH(QString, answer);

    m_label = label;
    // Sets the answer the fake gives for this dialect and service operation.
    m_fake.setResult(dialect, serviceOperation, answer);
    ServiceError error;
    QTEST(callOnWorker(operation, &error), "expected");
    QVERIFY(!error.isSet());

    // Exactly one call, so there are no retries or extra requests.
    QCOMPARE(m_fake.calls().size(), 1);
    const FakeWebService::Call call = m_fake.calls().first();
    QCOMPARE(call.dialect, dialect);
    QCOMPARE(call.operation, serviceOperation);
    if (dialect == FakeWebService::Dialect::Http) {
        QCOMPARE(call.request.method, QByteArray("GET"));
        QCOMPARE(call.request.target(), sent);
        // The HTTP GET still carries a JSON content type.
        QCOMPARE(call.request.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    } else {
        QCOMPARE(call.request.method, QByteArray("POST"));
        QCOMPARE(call.request.path, QLatin1String(FakeWebService::SoapPath));
        QCOMPARE(QString::fromUtf8(call.request.body), sent);
        QCOMPARE(call.request.header("Content-Type"), QByteArray("application/soap+xml; charset=utf-8"));
        // There is only one Content-Length header, and it must equal the body's byte count.
        QCOMPARE(call.request.headerCount("Content-Length"), 1);
        QCOMPARE(call.request.header("Content-Length"), QByteArray::number(call.request.body.size()));
    }
}

void TestSynchronousOperation::dialectIsReadOnEveryCall()
{
    m_label = standardGroup;
    callOnWorker(QStringLiteral("login"));
    m_label = otherGroup;
    callOnWorker(QStringLiteral("login"));
    // An empty label is not the HTTP label, so the call goes as SOAP.
    m_label = QString();
    callOnWorker(QStringLiteral("login"));
    const QList<FakeWebService::Call> calls = m_fake.calls();
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls.at(0).request.method, QByteArray("GET"));
    QCOMPARE(calls.at(1).request.method, QByteArray("POST"));
    QCOMPARE(calls.at(2).request.method, QByteArray("POST"));
}

// The server-group screen writes the address and label; the next call uses them.
void TestSynchronousOperation::sharedInstanceFollowsTheSettings()
{
    // Settings are stored under a temporary root, so the test writes nothing outside it.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    AppPaths::setRoot(root.path());
    // An in-memory secret store, so no platform store is touched.
    SettingManager::secretStore().resetForTest(SecretStore::Backend::Memory);
    SettingManager &settings = SettingManager::sharedInstance();
    settings.resetForTest();
    // Writes the address and its label, the two settings the shared client reads on each call.
    auto choose = [&settings](const QString &address, const QString &label) {
        settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKey), address);
        settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKeyText), label);
    };
    auto login = [] {
        return SynchronousOperation::sharedInstance().singleVehicleLoginWithVehicleNumber(QStringLiteral("A1"),
                                                                                          QStringLiteral("p"));
    };
    choose(m_fake.httpBaseUrl(), standardGroup);
    callWhileServing(login);
    choose(m_fake.soapUrl(), otherGroup);
    callWhileServing(login);
    // The root is cleared before the temporary directory is removed at the end of the scope.
    AppPaths::setRoot(QString());

    const QList<FakeWebService::Call> calls = m_fake.calls();
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).dialect, FakeWebService::Dialect::Http);
    QCOMPARE(calls.at(0).request.target(), QStringLiteral("/getLoginCar?VehicleNo=A1&PassWord=p"));
    QCOMPARE(calls.at(1).dialect, FakeWebService::Dialect::Soap);
    // The SOAP call carries the plate as the carNo argument.
    QCOMPARE(calls.at(1).argument(QStringLiteral("carNo")), QStringLiteral("A1"));
}

void TestSynchronousOperation::oneDialectOperationsIgnoreTheGroup()
{
    m_label = standardGroup;
    // Under the HTTP label, the user password still goes as a SOAP POST.
    callOnWorker(QStringLiteral("userPassword"));
    QCOMPARE(m_fake.requests().size(), 1);
    QCOMPARE(m_fake.requests().last().method, QByteArray("POST"));
    QVERIFY(m_fake.requests().last().body.contains("<UpdateUserPwd xmlns="));

    m_label = otherGroup;
    // Under the SOAP label, the picture still goes as an HTTP GET, to the SOAP address with the
    // operation name appended.
    callOnWorker(QStringLiteral("picture"));
    QCOMPARE(m_fake.requests().size(), 2);
    QCOMPARE(m_fake.requests().last().method, QByteArray("GET"));
    QCOMPARE(m_fake.requests().last().path, QLatin1String(FakeWebService::SoapPath) + QStringLiteral("/getMultiMedia"));
}

void TestSynchronousOperation::soapContentLengthCountsUtf8Bytes()
{
    m_label = otherGroup;
    callOnWorker(QStringLiteral("login"));
    QCOMPARE(m_fake.calls().size(), 1);
    const RecordedRequest request = m_fake.calls().first().request;
    const QString body = QString::fromUtf8(request.body);
    // "京" is one character and three bytes.
    QCOMPARE(request.header("Content-Length").toInt(), body.size() + 2);
    // The plate also decodes back whole on the service side.
    QCOMPARE(m_fake.calls().first().argument(QStringLiteral("carNo")), QStringLiteral("京A12345"));
}

void TestSynchronousOperation::hostileValuesStayValues_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    // The values hold query delimiters, plus and percent, XML markup with an entity, blanks,
    // partial percent escapes, and a CDATA end with quotes.
    const QStringList values {
        QStringLiteral("a&b=c?d#e"), QStringLiteral("1+1=2%"), QStringLiteral("<pwd>x</pwd>&amp;"),
        QStringLiteral(" 空格 "),    QStringLiteral("%41%2"),  QStringLiteral("]]>\"'")
    };
    // Every value runs in both dialects, and each row name carries the dialect and the value.
    for (const QString &value : values) {
        QTest::newRow(qPrintable(QStringLiteral("http ") + value)) << standardGroup << value;
        QTest::newRow(qPrintable(QStringLiteral("soap ") + value)) << otherGroup << value;
    }
}

// The service reads back exactly the values given, and no value adds or
// changes another argument.
void TestSynchronousOperation::hostileValuesStayValues()
{
    QFETCH(QString, label);
    QFETCH(QString, value);
    m_label = label;
    const SynchronousOperation *client = m_client.get();
    // The same value fills every argument, so a value escaped wrongly shows up as a changed or
    // extra argument.
    callWhileServing([client, value] { return client->singleVehicleLoginWithVehicleNumber(value, value); });
    callWhileServing([client, value] {
        return client->getListGpsWithTerminalID(value, value, QStringLiteral("2013-05-01 ") + value, end, value);
    });
    const QList<FakeWebService::Call> calls = m_fake.calls();
    QCOMPARE(calls.size(), 2);
    const bool http = label == standardGroup;
    // The two dialects use different argument names for the same login.
    const QStringList loginKeys = http ? QStringList { "VehicleNo", "PassWord" } : QStringList { "carNo", "pwd" };
    // Exactly two arguments, in order, each equal to the value.
    QCOMPARE(calls.at(0).arguments.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(calls.at(0).arguments.at(i).first, loginKeys.at(i));
        QCOMPARE(calls.at(0).arguments.at(i).second, value);
    }
    const QList<QPair<QString, QString>> &track = calls.at(1).arguments;
    // The track has five arguments. Index 3 holds the fixed end date and is not compared.
    QCOMPARE(track.size(), 5);
    QCOMPARE(track.at(0).second, value);
    QCOMPARE(track.at(1).second, value);
    // The HTTP form drops the blanks around a date's pieces; the value itself survives.
    QCOMPARE(track.at(2).second.simplified(), (QStringLiteral("2013-05-01 ") + value).simplified());
    QCOMPARE(track.at(4).second, value);
}

void TestSynchronousOperation::unreachableSendsNothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("alerts");
    // One row for each operation and dialect. Only the last position is expected to fail without
    // an alert.
    for (const QString &op : operations().keys()) {
        const int alerts = op == QLatin1String("lastGps") ? 0 : 1;
        QTest::newRow(qPrintable(op + QStringLiteral(" http"))) << op << standardGroup << alerts;
        QTest::newRow(qPrintable(op + QStringLiteral(" soap"))) << op << otherGroup << alerts;
    }
}

void TestSynchronousOperation::unreachableSendsNothing()
{
    QFETCH(QString, operation);
    QFETCH(QString, label);
    QFETCH(int, alerts);
    m_label = label;
    // Forced down, so every operation must stop before sending anything.
    Reachability::setOverride(false);
    ServiceError error;
    const QString result = callOnWorker(operation, &error);
    // Flag operations give false, and the others give null.
    QVERIFY(result == QLatin1String("null") || result == QLatin1String("false"));
    QCOMPARE(error.domain, QStringLiteral("kNetworkStatusDomain"));
    // Code 1 in the network status domain marks a call that stopped before sending.
    QCOMPARE(error.code, 1);
    QVERIFY(m_fake.requests().isEmpty());
    // The alert is posted to the main thread; let it arrive.
    QCoreApplication::processEvents();
    QCOMPARE(m_alerts.size(), alerts);
    if (alerts) {
        QCOMPARE(m_alerts.first().title, QStringLiteral("网络状态"));
        QCOMPARE(m_alerts.first().message, QStringLiteral("网络不存在,请检查网络"));
        QCOMPARE(m_alerts.first().buttons, QStringList { QStringLiteral("确定") });
    }

    // The whole-URL fetch is silent too.
    m_alerts.clear();
    const SynchronousOperation *client = m_client.get();
    // getHttpDataWithURL fetches a whole URL. When the network is unreachable it sets code 1 and
    // posts no alert.
    const QString url = m_fake.httpBaseUrl() + QStringLiteral("/getLastGps?TerminalID=1&ServerHost=h");
    ServiceError urlError;
    QVERIFY(!callWhileServing([client, url, &urlError] { return client->getHttpDataWithURL(url, &urlError); }));
    QCOMPARE(urlError.code, 1);
    QCoreApplication::processEvents();
    QVERIFY(m_alerts.isEmpty());
}

void TestSynchronousOperation::transferFailureIsCodeTwo_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<FakeWebService::Dialect>("dialect");
    QTest::addColumn<QString>("serviceOperation");
    QTest::addColumn<bool>("refused");
    QTest::newRow("http dropped") << standardGroup << FakeWebService::Dialect::Http << "getLoginCar" << false;
    QTest::newRow("soap dropped") << otherGroup << FakeWebService::Dialect::Soap << "getLoginCar" << false;
    QTest::newRow("http refused") << standardGroup << FakeWebService::Dialect::Http << "getLoginCar" << true;
    QTest::newRow("soap refused") << otherGroup << FakeWebService::Dialect::Soap << "getLoginCar" << true;
}

void TestSynchronousOperation::transferFailureIsCodeTwo()
{
    QFETCH(QString, label);
    QFETCH(FakeWebService::Dialect, dialect);
    QFETCH(QString, serviceOperation);
    QFETCH(bool, refused);
    m_label = label;
    // The live fake drops the connection for login in either dialect.
    m_fake.script(dialect, serviceOperation).dropConnection = true;
    // A separate client, so the refused case can point at an address nothing listens on, without
    // touching m_client.
    std::unique_ptr<SynchronousOperation> client = std::make_unique<SynchronousOperation>(
        [label, refused, base = m_fake.httpBaseUrl(), soapUrl = m_fake.soapUrl()] {
            // Port 1 on the loopback address refuses connections.
            const QString live = SynchronousOperation::usesHttpDialect(label) ? base : soapUrl;
            return ServiceEndpoint { refused ? QStringLiteral("http://127.0.0.1:1/WebService.asmx") : live, label };
        });
    ServiceError error;
    const SynchronousOperation *raw = client.get();
    QVERIFY(!callWhileServing([raw, &error] {
        return raw->singleVehicleLoginWithVehicleNumber(QStringLiteral("京A12345"), QStringLiteral("pw"), &error);
    }));
    QCOMPARE(error.domain, QStringLiteral("kNetworkStatusDomain"));
    // Dropped and refused connections both give code 2.
    QCOMPARE(error.code, 2);
}

void TestSynchronousOperation::httpErrorStatusIsNoAnswer_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<FakeWebService::Dialect>("dialect");
    QTest::addColumn<QString>("serviceOperation");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("status");
    QTest::newRow("http 404") << standardGroup << FakeWebService::Dialect::Http << "getVehicleInfo"
                              << "vehicleInfo" << 404;
    QTest::newRow("http 500") << standardGroup << FakeWebService::Dialect::Http << "UpdateCarPwd"
                              << "carPassword" << 500;
    QTest::newRow("soap 500 fault") << otherGroup << FakeWebService::Dialect::Soap << "getLoginUser"
                                    << "groupLogin" << 500;
    QTest::newRow("soap 503") << otherGroup << FakeWebService::Dialect::Soap << "getRange"
                              << "range" << 503;
}

void TestSynchronousOperation::httpErrorStatusIsNoAnswer()
{
    QFETCH(QString, label);
    QFETCH(FakeWebService::Dialect, dialect);
    QFETCH(QString, serviceOperation);
    QFETCH(QString, operation);
    QFETCH(int, status);
    m_label = label;
    // The fake answers this operation with the row's error status.
    m_fake.script(dialect, serviceOperation).status = status;
    ServiceError error;
    const QString result = callOnWorker(operation, &error);
    // An error status counts as no answer: the result is null or false and the error slot stays
    // unset.
    QVERIFY(result == QLatin1String("null") || result == QLatin1String("false"));
    QVERIFY2(!error.isSet(), qPrintable(error.domain));
    // One request only, so the status is not retried.
    QCOMPARE(m_fake.requests().size(), 1);
}

void TestSynchronousOperation::malformedAnswers_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("label");
    QTest::addColumn<FakeWebService::Dialect>("dialect");
    QTest::addColumn<QString>("serviceOperation");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("errorDomain");

    const auto http = FakeWebService::Dialect::Http;
    const auto soap = FakeWebService::Dialect::Soap;
    // An empty domain means the slot is expected to stay unset.
    const QString none;
    const QString xml = QLatin1String(ServiceError::XmlReaderDomain);
    // Broken JSON, a first element that is not a record, an empty body, bytes that are not UTF-8
    // and an object where a list is expected all give no answer and no error.
    QTest::newRow("http broken json") << "login" << standardGroup << http << "getLoginCar" << QByteArray("[{\"a\":")
                                      << none;
    QTest::newRow("http first element not a record")
        << "login" << standardGroup << http << "getLoginCar" << QByteArray("[1,2]") << none;
    QTest::newRow("http empty body") << "vehicleInfo" << standardGroup << http << "getVehicleInfo" << QByteArray()
                                     << none;
    QTest::newRow("http not utf-8") << "range" << standardGroup << http << "getRange" << QByteArray("\xff\xfe\x31")
                                    << none;
    QTest::newRow("http list expected") << "listGps" << standardGroup << http << "getListGps" << QByteArray("{\"a\":1}")
                                        << none;
    // Only some SOAP forms hand the reader's error to the caller.
    QTest::newRow("soap login, broken xml")
        << "login" << otherGroup << soap << "getLoginCar" << QByteArray("<soap:Envelope><soap:Body>") << none;
    // The fleet login, the track and the push binding pass the XML reader's error on; login and
    // alarms with broken XML do not.
    QTest::newRow("soap fleet login, broken xml")
        << "groupLogin" << otherGroup << soap << "getLoginUser" << QByteArray("<soap:Envelope><soap:Body>") << xml;
    QTest::newRow("soap track, empty body") << "listGps" << otherGroup << soap << "getListGps" << QByteArray() << xml;
    QTest::newRow("soap push binding, json body")
        << "deviceToken" << otherGroup << soap << "UpdateCarPID" << QByteArray("true") << xml;
    QTest::newRow("soap alarms, broken xml")
        << "alarms" << otherGroup << soap << "getWarn" << QByteArray("<a>") << none;
    // The reader keys elements by their written prefix, so an s: envelope does not match the soap:
    // path, and the result is no answer.
    QTest::newRow("soap other prefix")
        << "vehicleInfo" << otherGroup << soap << "getVehicleInfo"
        << QByteArray("<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body><getVehicleInfoResponse>"
                      "<getVehicleInfoResult>{}</getVehicleInfoResult></getVehicleInfoResponse></s:Body></s:Envelope>")
        << none;
    // Result text that is not JSON gives no answer, without an error.
    QTest::newRow("soap result not json")
        << "lastGps" << otherGroup << soap << "getLastGps"
        << QByteArray("<soap:Envelope><soap:Body><getLastGpsResponse><getLastGpsResult>oops</getLastGpsResult>"
                      "</getLastGpsResponse></soap:Body></soap:Envelope>")
        << none;
}

void TestSynchronousOperation::malformedAnswers()
{
    QFETCH(QString, operation);
    QFETCH(QString, label);
    QFETCH(FakeWebService::Dialect, dialect);
    QFETCH(QString, serviceOperation);
    QFETCH(QByteArray, body);
    QFETCH(QString, errorDomain);
    m_label = label;
    // The raw body replaces the fake's answer for this operation.
    m_fake.script(dialect, serviceOperation).rawBody = body;
    ServiceError error;
    const QString result = callOnWorker(operation, &error);
    QVERIFY2(result == QLatin1String("null") || result == QLatin1String("false"), qPrintable(result));
    QCOMPARE(error.domain, errorDomain);
}

// An empty list is no data for the statistics queries in both dialects, and
// no answer for the track.
void TestSynchronousOperation::emptyListsByDialect()
{
    // HTTP statistics queries for which [] stays an empty list.
    const QList<QPair<QString, QString>> emptyAsList { { "alarms", "getWarn" },
                                                       { "stops", "getStop" },
                                                       { "media", "getMultiMediaList" },
                                                       { "fuel", "getFuelamountAndMileage" } };
    for (const auto &[operation, path] : emptyAsList) {
        m_label = standardGroup;
        m_fake.setResult(FakeWebService::Dialect::Http, path, QStringLiteral("[]"));
        QCOMPARE(callOnWorker(operation), QStringLiteral("[]"));
    }
    // The track needs at least one point, so [] gives null.
    m_fake.setResult(FakeWebService::Dialect::Http, QStringLiteral("getListGps"), QStringLiteral("[]"));
    QCOMPARE(callOnWorker(QStringLiteral("listGps")), QStringLiteral("null"));
    // Login needs a first record, so [] gives null as well.
    m_fake.setResult(FakeWebService::Dialect::Http, QStringLiteral("getLoginCar"), QStringLiteral("[]"));
    QCOMPARE(callOnWorker(QStringLiteral("login")), QStringLiteral("null"));

    m_label = otherGroup;
    // The same holds in SOAP, where media is served as getMultiMedia.
    for (const auto &[operation, soapName] : QList<QPair<QString, QString>> {
             { "alarms", "getWarn" }, { "stops", "getStop" }, { "media", "getMultiMedia" } }) {
        m_fake.setResult(FakeWebService::Dialect::Soap, soapName, QStringLiteral("[]"));
        QCOMPARE(callOnWorker(operation), QStringLiteral("[]"));
    }
    m_fake.setResult(FakeWebService::Dialect::Soap, QStringLiteral("getListGps"), QStringLiteral("[]"));
    QCOMPARE(callOnWorker(QStringLiteral("listGps")), QStringLiteral("null"));
}

void TestSynchronousOperation::soapPreconditionsSendNothing_data()
{
    using S = SynchronousOperation;
    QTest::addColumn<bool>("emptyBase");
    QTest::addColumn<Call>("call");
    // Rows marked true give the client an empty base URL.
    QTest::newRow("login without base") << true << Call([](const S &s, ServiceError *e) {
        return shown(s.soapSingleVehicleLoginWithVehicleNumber("a", "b", e));
    });
    // With a base URL set, an empty plate is refused before anything is sent.
    QTest::newRow("login without plate") << false << Call([](const S &s, ServiceError *e) {
        return shown(s.soapSingleVehicleLoginWithVehicleNumber("", "b", e));
    });
    QTest::newRow("fleet login without name")
        << false << Call([](const S &s, ServiceError *e) { return shown(s.soapGroupLoginWithGroupName("", "b", e)); });
    // An empty host is refused for the SOAP last position and the SOAP track.
    QTest::newRow("last position without host")
        << false
        << Call([](const S &s, ServiceError *e) { return shown(s.soapGetLastGpsWithTerminalID(terminal, "", e)); });
    QTest::newRow("track without host") << false << Call([](const S &s, ServiceError *e) {
        return shown(s.soapGetListGpsWithTerminalID(terminal, "", begin, end, "0", e));
    });
    QTest::newRow("track without base") << true << Call([](const S &s, ServiceError *e) {
        return shown(s.soapGetListGpsWithTerminalID(terminal, host, begin, end, "0", e));
    });
    QTest::newRow("car password without base")
        << true
        << Call([](const S &s, ServiceError *e) { return shown(s.soapUpdateCarPassword(terminal, "a", "b", e)); });
    QTest::newRow("push binding without base")
        << true
        << Call([](const S &s, ServiceError *e) { return shown(s.soapUpdateCarDeviceToken(terminal, "a", "b", e)); });
    // When the old and new passwords are the same, the change is refused without sending.
    QTest::newRow("user password unchanged")
        << false
        << Call([](const S &s, ServiceError *e) { return shown(s.updateUserPassword("7", "same", "same", e)); });
}

void TestSynchronousOperation::soapPreconditionsSendNothing()
{
    QFETCH(bool, emptyBase);
    QFETCH(Call, call);
    const QString soapUrl = m_fake.soapUrl();
    // A local client that always uses the SOAP label, with either an empty base or the fake's SOAP
    // URL depending on the row.
    SynchronousOperation client([emptyBase, soapUrl] {
        return ServiceEndpoint { emptyBase ? QString() : soapUrl, otherGroup };
    });
    ServiceError error;
    const QString result = callWhileServing([&] { return call(client, &error); });
    QVERIFY(result == QLatin1String("null") || result == QLatin1String("false"));
    // Each refusal leaves the error unset and sends nothing to the fake.
    QVERIFY(!error.isSet());
    QVERIFY(m_fake.requests().isEmpty());
}

void TestSynchronousOperation::emptyArgumentsAreSent()
{
    const SynchronousOperation *client = m_client.get();
    m_label = otherGroup;
    callWhileServing(
        [client] { return client->singleVehicleLoginWithVehicleNumber(QStringLiteral("京A1"), QString()); });
    // An empty SOAP argument is sent as an empty element, not left out.
    QVERIFY(QString::fromUtf8(m_fake.calls().last().request.body)
                .contains(QStringLiteral("<carNo>京A1</carNo><pwd></pwd>")));

    m_label = standardGroup;
    callWhileServing([client] { return client->singleVehicleLoginWithVehicleNumber(QStringLiteral("A1"), QString()); });
    // An empty HTTP argument keeps its key, with an empty value.
    QVERIFY(m_fake.calls().last().request.target().endsWith(QStringLiteral("&PassWord=")));
    callWhileServing(
        [client] { return client->getListGpsWithTerminalID(terminal, QString(), begin, end, QStringLiteral("0")); });
    // The empty host keeps its place, so the arguments after it do not shift.
    QVERIFY(m_fake.calls().last().request.target().contains(QStringLiteral("&ServerHost=&BeginDate=")));
    // Three calls in all; none was refused because of an empty value.
    QCOMPARE(m_fake.calls().size(), 3);
}

void TestSynchronousOperation::timeoutsPerOperation_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("label");
    QTest::addColumn<FakeWebService::Dialect>("dialect");
    QTest::addColumn<QString>("serviceOperation");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("timesOut");
    // Time-outs run at 1/20: 2 s -> 100 ms, 10 s -> 500 ms, 30 s -> 1.5 s, the
    // platform's 60 s -> 3 s. Each delay lies well clear of the time-outs around it.
    const auto http = FakeWebService::Dialect::Http;
    const auto soap = FakeWebService::Dialect::Soap;
    // 2 s × 0.05 = 100 ms, so a delay of 300 ms is late.
    QTest::newRow("soap login 2 s: late") << "login" << otherGroup << soap << "getLoginCar" << 300 << true;
    // 10 s × 0.05 = 500 ms: 250 ms arrives in time and 1000 ms is late.
    QTest::newRow("http login 10 s: in time") << "login" << standardGroup << http << "getLoginCar" << 250 << false;
    QTest::newRow("http login 10 s: late") << "login" << standardGroup << http << "getLoginCar" << 1000 << true;
    QTest::newRow("soap alarms 10 s: in time") << "alarms" << otherGroup << soap << "getWarn" << 250 << false;
    QTest::newRow("soap alarms 10 s: late") << "alarms" << otherGroup << soap << "getWarn" << 1000 << true;
    // 30 s × 0.05 = 1.5 s, so 1000 ms is in time.
    QTest::newRow("http track 30 s: in time") << "listGps" << standardGroup << http << "getListGps" << 1000 << false;
    // 2200 ms is past the 1.5 s limit.
    QTest::newRow("soap track 30 s: late") << "listGps" << otherGroup << soap << "getListGps" << 2200 << true;
    // The default of 60 s becomes 3 s, so 2200 ms is in time for this operation.
    QTest::newRow("soap last position default: in time")
        << "lastGps" << otherGroup << soap << "getLastGps" << 2200 << false;
    QTest::newRow("http last position 10 s: late")
        << "lastGps" << standardGroup << http << "getLastGps" << 1000 << true;
    QTest::newRow("soap car password default: in time")
        << "carPassword" << otherGroup << soap << "UpdateCarPwd" << 2200 << false;
}

void TestSynchronousOperation::timeoutsPerOperation()
{
    QFETCH(QString, operation);
    QFETCH(QString, label);
    QFETCH(FakeWebService::Dialect, dialect);
    QFETCH(QString, serviceOperation);
    QFETCH(int, delayMs);
    QFETCH(bool, timesOut);
    // Scales every time-out to 1/20; cleanup sets it back to 1.
    HttpClient::setTimeoutScale(0.05);
    m_label = label;
    m_fake.setResult(dialect, serviceOperation, QStringLiteral(R"([{"a":1}])"));
    // The password row reads a flag, so UpdateCarPwd answers true. The other rows get a list with
    // one record.
    m_fake.setResult(dialect, QStringLiteral("UpdateCarPwd"), QStringLiteral("true"));
    // The fake waits delayMs before it answers.
    m_fake.script(dialect, serviceOperation).delayMs = delayMs;
    ServiceError error;
    const QString result = callOnWorker(operation, &error);
    if (timesOut) {
        // A time-out is reported as code 2, the same as a dropped connection.
        QCOMPARE(error.code, 2);
    } else {
        QVERIFY2(!error.isSet(), qPrintable(result));
        QVERIFY(result != QLatin1String("null"));
    }
}

// Without scripts the fake answers from its own records, in either dialect.
void TestSynchronousOperation::fakeServesItsOwnData()
{
    // Adds the demo cars, fleet and track that the fake answers from when no result is set.
    m_fake.addDemoData();
    const SynchronousOperation *client = m_client.get();
    for (const QString &label : { standardGroup, otherGroup }) {
        m_label = label;
        const std::optional<QJsonObject> car = callWhileServing([client] {
            // A login with the demo plate and password returns the car record.
            return client->singleVehicleLoginWithVehicleNumber(QStringLiteral("皖a12345"), QStringLiteral("123456"));
        });
        QVERIFY(car);
        QCOMPARE(car->value(QLatin1String("TerminalID")).toString(), QStringLiteral("13800000001"));
        QVERIFY(!callWhileServing([client] {
            // With the wrong password, no record comes back.
            return client->singleVehicleLoginWithVehicleNumber(QStringLiteral("皖A12345"), QStringLiteral("wrong"));
        }));
        const std::optional<QJsonObject> fleet = callWhileServing(
            [client] { return client->groupLoginWithGroupName(QStringLiteral("demo"), QStringLiteral("123456")); });
        QVERIFY(fleet);
        // The demo fleet holds two cars.
        QCOMPARE(fleet->value(QLatin1String("CarMsg")).toArray().size(), 2);
        const std::optional<QJsonArray> track = callWhileServing([client] {
            return client->getListGpsWithTerminalID(QStringLiteral("13800000001"), QStringLiteral("127.0.0.1"),
                                                    QStringLiteral("2013-05-01 08:00:00"),
                                                    QStringLiteral("2013-05-01 09:00:00"), QStringLiteral("0"));
        });
        QVERIFY(track);
        // The demo track has seven points in that hour.
        QCOMPARE(track->size(), 7);
        QVERIFY(callWhileServing([client] {
            return client->updateCarPassword(QStringLiteral("13800000001"), QStringLiteral("123456"),
                                             QStringLiteral("654321"));
        }));
        // Changing the password back leaves the demo data as the next pass of the loop expects,
        // since that pass logs in with 123456 again.
        QVERIFY(callWhileServing([client] {
            return client->updateCarPassword(QStringLiteral("13800000001"), QStringLiteral("654321"),
                                             QStringLiteral("123456"));
        }));
    }
}

QUONDA_TEST(TestSynchronousOperation)
#include "tst_SynchronousOperation.moc"
