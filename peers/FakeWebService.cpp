/*
 * Imitates a vehicle-tracking web service in two dialects: HTTP GET operations with query
 * parameters, and SOAP 1.2 POSTs to SoapPath. routeKey turns each request into "http:op" or
 * "soap:op", the same key that scripts, setResult and failRequests use. Both answer paths record a
 * Call, check injected failures and then call perform. perform tries a scripted result, then the
 * responder, then built-in handlers over the vehicle, fleet-user and advert tables. Period queries
 * filter stored rows by time, or make rows up when none are stored. GETs under MobileSitePath get
 * two fixed HTML pages.
 */
#include "FakeWebService.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonDocument>
#include <QXmlStreamReader>

namespace {
const QString soap12Namespace = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
constexpr int MaxMadeUpRows = 500;

// The result of parseEnvelope; answerSoap replies with a fault whenever error is non-empty,
// whatever the other fields hold.
struct SoapRequest
{
    QString operation;
    QString operationNamespace;
    QList<QPair<QString, QString>> arguments;
    QString error;
};

// Reads an envelope as a SOAP 1.2 server does: namespaces resolved, the first
// element of the Body names the operation, its children in the operation's
// namespace are the arguments.
SoapRequest parseEnvelope(const QByteArray &body)
{
    SoapRequest out;
    QXmlStreamReader xml(body);
    // Only the root's local name is tested here; a root named Envelope in another namespace fails
    // the next test with the version-mismatch message instead.
    if (!xml.readNextStartElement() || xml.name() != u"Envelope") {
        out.error = QStringLiteral("The request is not a SOAP envelope.");
        return out;
    }
    if (xml.namespaceUri() != soap12Namespace) {
        out.error = QStringLiteral("VersionMismatch: the envelope is not SOAP 1.2.");
        return out;
    }
    bool inBody = false;
    // Header and any other elements before Body are skipped whole, so none of their children can
    // be taken for the operation.
    while (xml.readNextStartElement()) {
        if (xml.namespaceUri() == soap12Namespace && xml.name() == u"Body") {
            inBody = true;
            break;
        }
        xml.skipCurrentElement();
    }
    // An empty Body makes readNextStartElement stop at the Body's end tag, which is reported as no
    // operation unless the reader itself failed.
    if (!inBody || !xml.readNextStartElement()) {
        out.error = xml.hasError() ? xml.errorString() : QStringLiteral("The envelope has no operation.");
        return out;
    }
    out.operation = xml.name().toString();
    out.operationNamespace = xml.namespaceUri().toString();
    // Each child is read whole, with nested elements contributing only their text. Children in
    // another namespace are consumed but dropped, so an unqualified argument counts as absent.
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        const bool ours = xml.namespaceUri() == out.operationNamespace;
        const QString value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        if (ours)
            out.arguments.append({ name, value });
    }
    // The rest of the document is drained so that malformed XML after the arguments still becomes
    // an error, even though the arguments were already collected.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        out.error = QStringLiteral("Server was unable to read request: ") + xml.errorString();
    return out;
}

QDateTime readTime(const QString &text)
{
    // simplified() trims and collapses whitespace first, so extra spaces around or inside the
    // value still parse. Any other shape gives an invalid QDateTime, which the period queries
    // treat as an empty answer.
    return QDateTime::fromString(text.simplified(), timeFormat);
}

QString writeTime(const QDateTime &time)
{
    return time.toString(timeFormat);
}

QByteArray madeUpPicture(const QString &id)
{
    // The colour comes from the hash of id, so the same id always gives the same 64 x 48
    // single-colour PNG.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(int(qHash(id) % 360), 160, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QString compact(const QJsonArray &rows)
{
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Which HTTP parameters each operation of the standard group requires, in the
// order the service documents them.
const QHash<QString, QStringList> &httpParameters()
{
    // Over HTTP an operation missing from this table is answered 404; an entry with an empty list
    // takes no parameters.
    static const QHash<QString, QStringList> table {
        { QStringLiteral("getLoginCar"), { QStringLiteral("VehicleNo"), QStringLiteral("PassWord") } },
        { QStringLiteral("PhoneServer.dll/getLoginCar"), { QStringLiteral("VehicleNo"), QStringLiteral("PassWord") } },
        { QStringLiteral("getLoginUser"), { QStringLiteral("UserName"), QStringLiteral("PassWord") } },
        { QStringLiteral("getLastGps"), { QStringLiteral("TerminalID"), QStringLiteral("ServerHost") } },
        { QStringLiteral("getListGps"),
          { QStringLiteral("TerminalID"), QStringLiteral("ServerHost"), QStringLiteral("BeginDate"),
            QStringLiteral("EndDate"), QStringLiteral("Speed") } },
        { QStringLiteral("getWarn"),
          { QStringLiteral("TerminalID"), QStringLiteral("BeginDate"), QStringLiteral("EndDate"),
            QStringLiteral("WarnType"), QStringLiteral("ServerHost") } },
        { QStringLiteral("getStop"),
          { QStringLiteral("TerminalID"), QStringLiteral("BeginDate"), QStringLiteral("EndDate"),
            QStringLiteral("ServerHost") } },
        { QStringLiteral("getRange"),
          { QStringLiteral("TerminalID"), QStringLiteral("BeginDate"), QStringLiteral("EndDate"),
            QStringLiteral("ServerHost") } },
        { QStringLiteral("getMultiMediaList"),
          { QStringLiteral("TerminalID"), QStringLiteral("BeginDate"), QStringLiteral("EndDate"),
            QStringLiteral("ServerHost"), QStringLiteral("MMType") } },
        { QStringLiteral("UpdateCarPwd"), { QStringLiteral("TerminalID"), QStringLiteral("NewPwd") } },
        { QStringLiteral("UpdateCarPushID"),
          { QStringLiteral("TerminalID"), QStringLiteral("DeviceID"), QStringLiteral("DeviceType") } },
        { QStringLiteral("getVehicleInfo"), { QStringLiteral("TerminalID") } },
        { QStringLiteral("getFuelamountAndMileage"),
          { QStringLiteral("TerminalID"), QStringLiteral("BeginDate"), QStringLiteral("EndDate"),
            QStringLiteral("ServerHost"), QStringLiteral("FuelAmount"), QStringLiteral("Speed") } },
        { QStringLiteral("getMultiMedia"),
          { QStringLiteral("TerminalID"), QStringLiteral("GpsDate"), QStringLiteral("ServerHost"),
            QStringLiteral("MMID") } },
        { QStringLiteral("GetAllAdvertisementImgName"), {} },
        { QStringLiteral("GetAdvertisementImgByName"), { QStringLiteral("Name") } },
    };
    return table;
}

const QStringList &soapOperations()
{
    // Only these names are accepted over SOAP. PhoneServer.dll/getLoginCar, getMultiMediaList, the
    // fuel query and both advert queries exist only over HTTP, while UpdateCarPID and
    // UpdateUserPwd exist only over SOAP.
    static const QStringList names {
        QStringLiteral("getLoginCar"),  QStringLiteral("getLoginUser"),   QStringLiteral("getLastGps"),
        QStringLiteral("getListGps"),   QStringLiteral("getWarn"),        QStringLiteral("getStop"),
        QStringLiteral("getRange"),     QStringLiteral("getMultiMedia"),  QStringLiteral("UpdateCarPwd"),
        QStringLiteral("UpdateCarPID"), QStringLiteral("getVehicleInfo"), QStringLiteral("UpdateUserPwd"),
    };
    return names;
}

bool isTextOperation(const QString &operation)
{
    // This decides JSON versus plain text only for scripted and responder results; the built-in
    // handlers in perform set the kind themselves.
    static const QStringList text { QStringLiteral("getRange"), QStringLiteral("UpdateCarPwd"),
                                    QStringLiteral("UpdateCarPushID"), QStringLiteral("UpdateCarPID"),
                                    QStringLiteral("UpdateUserPwd") };
    return text.contains(operation);
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString routeFor(FakeWebService::Dialect dialect, const QString &operation)
{
    // For example Http with getWarn gives "http:getWarn"; the prefix keeps the two dialects of one
    // operation apart in scripts, results and failure counters.
    return (dialect == FakeWebService::Dialect::Http ? QLatin1String("http:") : QLatin1String("soap:")) + operation;
}
} // namespace

QJsonObject FakeVehicle::loginRecord() const
{
    return QJsonObject { { QStringLiteral("VehicleNO"), plate },
                         { QStringLiteral("TerminalID"), terminalId },
                         { QStringLiteral("EndServerDate"), endServerDate },
                         { QStringLiteral("Available"), available },
                         { QStringLiteral("PhoneId"), phoneId },
                         { QStringLiteral("AdPhoneId"), adPhoneId },
                         { QStringLiteral("DBHost"), dbHost },
                         { QStringLiteral("DBPort"), dbPort },
                         { QStringLiteral("PHHost"), phHost },
                         { QStringLiteral("PHPort"), phPort },
                         { QStringLiteral("DepartmentName"), department } };
}

// The first matching pair wins, so for a repeated HTTP query item the earliest value is returned.
// An absent name gives an empty string, the same as an empty value.
QString FakeWebService::Call::argument(const QString &name) const
{
    for (const auto &[key, value] : arguments) {
        if (key == name)
            return value;
    }
    return {};
}

// SOAP operations are accepted only in this namespace, and PhoneServer.dll answers declare it on
// their string element.
FakeWebService::FakeWebService(QObject *parent)
    : FakeHttpServer(parent)
    , m_namespace(QStringLiteral("http://tempuri.org/"))
{ }

void FakeWebService::addVehicle(const FakeVehicle &vehicle)
{
    // The index records the position the vehicle is about to take. Adding a second vehicle with
    // the same terminal ID points the index at the newer one.
    m_vehicleIndex.insert(vehicle.terminalId, m_vehicles.size());
    m_vehicles.append(vehicle);
}

FakeVehicle *FakeWebService::vehicle(const QString &terminalId)
{
    // The indexed entry is used only if it still holds the wanted ID; otherwise a linear scan
    // returns the first vehicle with that ID. The pointer refers into m_vehicles, so a later
    // addVehicle that grows the list can invalidate it.
    const QString wanted = terminalId.trimmed();
    const auto at = m_vehicleIndex.constFind(wanted);
    if (at != m_vehicleIndex.cend() && *at < m_vehicles.size() && m_vehicles.at(*at).terminalId == wanted)
        return &m_vehicles[*at];
    for (FakeVehicle &v : m_vehicles) {
        if (v.terminalId == terminalId.trimmed())
            return &v;
    }
    return nullptr;
}

void FakeWebService::addFleetUser(const FakeFleetUser &user)
{
    m_users.append(user);
}

const FakeFleetUser *FakeWebService::fleetUser(const QString &userId) const
{
    for (const FakeFleetUser &user : m_users) {
        if (user.userId == userId)
            return &user;
    }
    return nullptr;
}

void FakeWebService::addAdvert(const QString &name, const QByteArray &imageData)
{
    // Re-adding a name replaces its image but keeps its first place in the order
    // GetAllAdvertisementImgName lists.
    if (!m_adverts.contains(name))
        m_advertOrder.append(name);
    m_adverts.insert(name, imageData);
}

void FakeWebService::addDemoData()
{
    FakeVehicle first;
    first.plate = QStringLiteral("皖A12345");
    first.password = QStringLiteral("123456");
    first.terminalId = QStringLiteral("13800000001");
    first.speed = 42;
    first.direction = 90;
    first.gpsTime = writeTime(QDateTime::currentDateTime().addSecs(-60));
    addVehicle(first);

    // The copy shares the first vehicle's password, GPS time and remaining fields. It differs only
    // in plate, terminal ID, position and speed.
    FakeVehicle second = first;
    second.plate = QStringLiteral("皖A67890");
    second.terminalId = QStringLiteral("13800000002");
    second.latitude = 31870000;
    second.longitude = 117290000;
    second.speed = 0;
    addVehicle(second);

    addFleetUser(FakeFleetUser { QStringLiteral("demo"),
                                 QStringLiteral("123456"),
                                 QStringLiteral("1001"),
                                 QStringLiteral("演示用户"),
                                 QStringLiteral("演示车队"),
                                 { first.terminalId, second.terminalId } });
    addAdvert(QStringLiteral("ad1.png"), madeUpPicture(QStringLiteral("ad1")));
    addAdvert(QStringLiteral("ad2.png"), madeUpPicture(QStringLiteral("ad2")));
}

FakeScript &FakeWebService::script(Dialect dialect, const QString &operation)
{
    return FakeHttpServer::script(routeFor(dialect, operation));
}

void FakeWebService::setResult(Dialect dialect, const QString &operation, const QString &resultText)
{
    m_results.insert(routeFor(dialect, operation), resultText);
}

void FakeWebService::failRequests(Dialect dialect, const QString &operation, const QList<int> &numbers)
{
    if (numbers.isEmpty())
        m_failing.remove(routeFor(dialect, operation));
    else
        m_failing.insert(routeFor(dialect, operation), Failing { numbers, 0 });
}

bool FakeWebService::failsNow(Dialect dialect, const QString &operation)
{
    auto failing = m_failing.find(routeFor(dialect, operation));
    // The counter starts at 1 for the first request that reaches this check, so numbers {2} fails
    // only the second such call. Requests refused earlier, such as those with missing parameters
    // or bad envelopes, are not counted. Calling failRequests again resets the count to zero.
    return failing != m_failing.end() && failing->numbers.contains(++failing->seen);
}

QString FakeWebService::routeKey(const RecordedRequest &request) const
{
    // All SOAP requests share one path, so the operation is read from the envelope. A body whose
    // operation cannot be read gives the route "soap:".
    if (request.path == QLatin1String(SoapPath))
        return routeFor(Dialect::Soap, parseEnvelope(request.body).operation);
    // mid(1) drops the leading slash: "/getLastGps" becomes "http:getLastGps".
    return routeFor(Dialect::Http, request.path.mid(1));
}

FakeAnswer FakeWebService::answer(const RecordedRequest &request)
{
    if (request.path == QLatin1String(SoapPath))
        return answerSoap(request);
    return answerHttp(request);
}

// On the SOAP path even injected or server errors come back as SOAP faults carrying the status, so
// a SOAP client still receives an envelope; other paths keep the base answer.
FakeAnswer FakeWebService::errorAnswer(const RecordedRequest &request, int status) const
{
    if (request.path == QLatin1String(SoapPath)) {
        return FakeAnswer { status, "application/soap+xml; charset=utf-8",
                            soapFault(QStringLiteral("Server error %1").arg(status)).toUtf8() };
    }
    return FakeHttpServer::errorAnswer(request, status);
}

FakeAnswer FakeWebService::answerHttp(const RecordedRequest &request)
{
    // The mobile site is checked first, so its pages are never treated as operations and are not
    // recorded as calls.
    if (request.method == "GET" && request.path.startsWith(QLatin1String(MobileSitePath)))
        return mobileSite(request.path.mid(int(qstrlen(MobileSitePath))));
    const QString operation = request.path.mid(1);
    auto known = httpParameters().constFind(operation);
    // A known operation sent with a method other than GET is reported as not found, the same as an
    // unknown one.
    if (request.method != "GET" || known == httpParameters().cend())
        return text("The resource cannot be found.", 404);

    // The call is recorded before validation, so m_calls also holds requests later refused for
    // missing parameters or failed on purpose.
    Call call { Dialect::Http, operation, request.queryItems(), request };
    m_calls.append(call);
    Arguments args;
    // Only the first value of a repeated parameter is kept, matching Call::argument.
    for (const auto &[name, value] : call.arguments) {
        if (!args.contains(name))
            args.insert(name, value);
    }
    // Parameters are checked in table order, so the message names the first missing one in that
    // order; extra parameters are ignored.
    for (const QString &required : *known) {
        if (!args.contains(required))
            return text("Missing parameter: " + required.toUtf8() + '.', 500);
    }
    if (failsNow(Dialect::Http, operation))
        return errorAnswer(request, 500);
    const std::optional<Outcome> outcome = perform(Dialect::Http, operation, args);
    if (!outcome)
        return text("The resource cannot be found.", 404);
    // This route wraps the result in an XML string element in the service namespace. The JSON
    // inside is escaped, so the client must read the element text to get it back.
    if (operation.startsWith(QLatin1String("PhoneServer.dll/"))) {
        const QString xml
            = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<string xmlns=\"%1\">%2</string>")
                  .arg(m_namespace.toHtmlEscaped(), outcome->result.toHtmlEscaped());
        return FakeAnswer { 200, "text/xml; charset=utf-8", xml.toUtf8() };
    }
    return outcome->isJson ? json(outcome->result.toUtf8()) : text(outcome->result.toUtf8());
}

FakeAnswer FakeWebService::answerSoap(const RecordedRequest &request)
{
    // Faults default to status 500; only an unsupported content type uses 415.
    auto fault = [this](const QString &reason, int status = 500) {
        return FakeAnswer { status, "application/soap+xml; charset=utf-8", soapFault(reason).toUtf8() };
    };
    // A method other than POST on the SOAP path gets plain text, not a fault.
    if (request.method != "POST")
        return text("Request format is unrecognized.", 500);
    // Only the prefix is compared, so parameters such as charset may follow, while a text/xml body
    // is refused with 415.
    if (!request.header("Content-Type").startsWith("application/soap+xml"))
        return fault(QStringLiteral("Unsupported content type"), 415);
    const SoapRequest parsed = parseEnvelope(request.body);
    if (!parsed.error.isEmpty())
        return fault(parsed.error);
    // The namespace and the name must both match; an operation in a foreign namespace is reported
    // as unrecognised, like an unknown name.
    if (parsed.operationNamespace != m_namespace || !soapOperations().contains(parsed.operation))
        return fault(QStringLiteral("Server did not recognize the operation %1.").arg(parsed.operation));

    m_calls.append(Call { Dialect::Soap, parsed.operation, parsed.arguments, request });
    Arguments args;
    // Unlike the HTTP path, a repeated SOAP argument keeps its last value, since insert replaces
    // the earlier one.
    for (const auto &[name, value] : parsed.arguments)
        args.insert(name, value);
    if (failsNow(Dialect::Soap, parsed.operation))
        return fault(QStringLiteral("Server error 500"));
    const std::optional<Outcome> outcome = perform(Dialect::Soap, parsed.operation, args);
    if (!outcome)
        return fault(QStringLiteral("Server did not recognize the operation %1.").arg(parsed.operation));
    return FakeAnswer { 200, "application/soap+xml; charset=utf-8",
                        soapResponse(parsed.operation, outcome->result).toUtf8() };
}

QString FakeWebService::soapResponse(const QString &operation, const QString &result) const
{
    // An empty result becomes a self-closing element. Otherwise the result is escaped, so JSON
    // quotes and ampersands travel as entities and come back intact through an XML reader. For
    // example getRange with "12.5" gives <getRangeResult>12.5</getRangeResult> inside
    // <getRangeResponse>.
    const QString resultElement = result.isEmpty()
        ? QStringLiteral("<%1Result />").arg(operation)
        : QStringLiteral("<%1Result>%2</%1Result>").arg(operation, result.toHtmlEscaped());
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
                          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
                          "<soap:Body><%1Response xmlns=\"%2\">%3</%1Response></soap:Body></soap:Envelope>")
        .arg(operation, m_namespace.toHtmlEscaped(), resultElement);
}

QString FakeWebService::soapFault(const QString &reason) const
{
    // Every fault carries the Receiver code whatever the cause, with the reason escaped into an
    // English text element.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
                          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
                          "<soap:Body><soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>"
                          "<soap:Reason><soap:Text xml:lang=\"en\">%1</soap:Text></soap:Reason><soap:Detail />"
                          "</soap:Fault></soap:Body></soap:Envelope>")
        .arg(reason.toHtmlEscaped());
}

std::optional<FakeWebService::Outcome> FakeWebService::perform(Dialect dialect, const QString &operation,
                                                               const Arguments &args)
{
    const bool isJson = !isTextOperation(operation);
    // A scripted text for this exact dialect and operation wins outright. Next the responder is
    // asked, and it may decline with nullopt. Only then do the built-in handlers below run.
    if (auto scripted = m_results.constFind(routeFor(dialect, operation)); scripted != m_results.cend())
        return Outcome { *scripted, isJson };
    if (m_responder) {
        if (std::optional<QString> answered = m_responder(dialect, operation, args))
            return Outcome { *answered, isJson };
    }

    const bool http = dialect == Dialect::Http;
    auto arg = [&args](const char *name) { return args.value(QLatin1String(name)); };
    // The dialects use different argument names: HTTP sends TerminalID, BeginDate and EndDate,
    // SOAP sends imp_tId, strDate and endDate. An absent argument reads as empty, which fails time
    // parsing and yields an empty list.
    const QString terminal = http ? arg("TerminalID") : arg("imp_tId");
    const QString begin = http ? arg("BeginDate") : arg("strDate");
    const QString end = http ? arg("EndDate") : arg("endDate");

    if (operation == QLatin1String("getLoginCar") || operation == QLatin1String("PhoneServer.dll/getLoginCar"))
        return Outcome { http ? loginCar(arg("VehicleNo"), arg("PassWord")) : loginCar(arg("carNo"), arg("pwd")),
                         true };
    if (operation == QLatin1String("getLoginUser"))
        return Outcome { http ? loginUser(arg("UserName"), arg("PassWord")) : loginUser(arg("userName"), arg("pwd")),
                         true };
    if (operation == QLatin1String("getLastGps"))
        return Outcome { lastGps(terminal), true };
    if (operation == QLatin1String("getListGps")) {
        // Rows slower than the minimum are dropped. A missing or non-numeric value reads as 0,
        // which keeps every row, including rows without a Speed field, since those read as 0 too.
        const qint64 minimum = (http ? arg("Speed") : arg("isZero")).toLongLong();
        return Outcome { periodRows(terminal, QStringLiteral("track"), begin, end,
                                    [minimum](const QJsonObject &row) {
                                        return row.value(QLatin1String("Speed")).toInteger() >= minimum;
                                    }),
                         true };
    }
    if (operation == QLatin1String("getWarn")) {
        // -1 keeps every alarm type. A missing WarnType reads as 0, which keeps none of the
        // made-up rows, since those use types 1, 2, 21 and 23 only.
        const int type = arg("WarnType").toInt();
        return Outcome { periodRows(terminal, QStringLiteral("alarms"), begin, end,
                                    [type](const QJsonObject &row) {
                                        return type == -1 || row.value(QLatin1String("WarnType")).toInt() == type;
                                    }),
                         true };
    }
    if (operation == QLatin1String("getStop"))
        return Outcome { periodRows(terminal, QStringLiteral("stops"), begin, end), true };
    if (operation == QLatin1String("getRange")) {
        const FakeVehicle *v = vehicle(terminal);
        // The stored mileage text is returned only for a known vehicle with a parseable begin
        // time. The end time is not checked, and any other case answers "0".
        return Outcome { v && readTime(begin).isValid() ? v->mileage : QStringLiteral("0"), false };
    }
    // Over SOAP, getMultiMedia is this list query and reads TerminalID rather than imp_tId; over
    // HTTP getMultiMedia fetches one picture below.
    if (operation == QLatin1String("getMultiMediaList") || (!http && operation == QLatin1String("getMultiMedia"))) {
        const QString type = arg("MMType");
        return Outcome { periodRows(http ? terminal : arg("TerminalID"), QStringLiteral("media"), begin, end,
                                    [type](const QJsonObject &row) {
                                        // Types are compared as strings after trimming the
                                        // argument. A missing MMType therefore keeps only rows
                                        // with an empty type, and made-up rows all have type "1".
                                        return row.value(QLatin1String("MMType")).toString() == type.trimmed();
                                    }),
                         true };
    }
    if (operation == QLatin1String("getMultiMedia"))
        return Outcome { picture(terminal, arg("MMID")), true };
    if (operation == QLatin1String("UpdateCarPwd")) {
        FakeVehicle *v = vehicle(http ? terminal : arg("carID"));
        // Over HTTP any known terminal gets its password changed; over SOAP the old password must
        // match as well.
        const bool allowed = v && (http || v->password == arg("oldPwd"));
        if (allowed)
            v->password = http ? arg("NewPwd") : arg("newPwd");
        return Outcome { flag(allowed), false };
    }
    if (operation == QLatin1String("UpdateCarPushID") || operation == QLatin1String("UpdateCarPID")) {
        FakeVehicle *v = vehicle(http ? terminal : arg("Cid"));
        const bool allowed = v && (http || v->password == arg("pwd"));
        if (allowed) {
            v->phoneId = http ? arg("DeviceID") : arg("newPid");
            // The signal fires on every permitted call, even when the new ID equals the old one.
            Q_EMIT phoneBindingChanged(v->terminalId, v->phoneId);
        }
        return Outcome { flag(allowed), false };
    }
    if (operation == QLatin1String("getVehicleInfo"))
        return Outcome { vehicleInfo(arg("TerminalID")), true };
    if (operation == QLatin1String("UpdateUserPwd")) {
        bool allowed = false;
        for (FakeFleetUser &user : m_users) {
            // Every user matching both ID and old password is updated, so several entries with one
            // ID all change together.
            if (user.userId == arg("Uid") && user.password == arg("oldPwd")) {
                user.password = arg("newPwd");
                allowed = true;
            }
        }
        return Outcome { flag(allowed), false };
    }
    if (operation == QLatin1String("getFuelamountAndMileage")) {
        const qint64 minimum = arg("Speed").toLongLong();
        return Outcome { periodRows(terminal, QStringLiteral("fuel"), begin, end,
                                    [minimum](const QJsonObject &row) {
                                        return row.value(QLatin1String("Speed")).toInteger() >= minimum;
                                    }),
                         true };
    }
    if (operation == QLatin1String("GetAllAdvertisementImgName")) {
        QJsonArray names;
        for (const QString &name : m_advertOrder)
            names.append(name);
        return Outcome { compact(names), true };
    }
    if (operation == QLatin1String("GetAdvertisementImgByName")) {
        // An unknown name gives an empty byte array, so Img is an empty string rather than an
        // error.
        const QByteArray image = m_adverts.value(arg("Name"));
        return Outcome { compact(QJsonObject { { QStringLiteral("Img"), QString::fromLatin1(image.toBase64()) } }),
                         true };
    }
    // A nullopt here becomes a 404 over HTTP or an unrecognised-operation fault over SOAP.
    return std::nullopt;
}

// A plate is compared without case: the login screen sends the name lower-cased.
QString FakeWebService::loginCar(const QString &plate, const QString &password) const
{
    // The first vehicle matching plate and password answers with a one-element array; no match
    // gives "[]".
    for (const FakeVehicle &v : m_vehicles) {
        if (v.plate.compare(plate, Qt::CaseInsensitive) == 0 && v.password == password)
            return compact(QJsonArray { v.loginRecord() });
    }
    return QStringLiteral("[]");
}

QString FakeWebService::loginUser(const QString &name, const QString &password) const
{
    for (const FakeFleetUser &user : m_users) {
        // Names compare without case and passwords exactly; only the first matching user is
        // answered.
        if (user.name.compare(name, Qt::CaseInsensitive) != 0 || user.password != password)
            continue;
        QJsonArray cars;
        for (const QString &terminalId : user.terminalIds) {
            // Through the index: a fleet of ten thousand is answered at once.
            const auto at = m_vehicleIndex.constFind(terminalId);
            if (at != m_vehicleIndex.cend() && *at < m_vehicles.size() && m_vehicles.at(*at).terminalId == terminalId) {
                cars.append(m_vehicles.at(*at).loginRecord());
                continue;
            }
            // This scan runs only when the indexed position no longer holds that ID, for example
            // after a terminal ID was changed through vehicle(). It lists every vehicle with the
            // ID, and an unknown ID adds nothing.
            for (const FakeVehicle &v : m_vehicles) {
                if (v.terminalId == terminalId)
                    cars.append(v.loginRecord());
            }
        }
        return compact(QJsonArray { QJsonObject { { QStringLiteral("UserID"), user.userId },
                                                  { QStringLiteral("Name"), user.realName },
                                                  { QStringLiteral("DepartmentName"), user.department },
                                                  { QStringLiteral("CarMsg"), cars } } });
    }
    return QStringLiteral("[]");
}

QString FakeWebService::lastGps(const QString &terminalId) const
{
    // The first vehicle with the trimmed ID answers with one row built from its stored values; an
    // unknown ID gives "[]".
    for (const FakeVehicle &v : m_vehicles) {
        if (v.terminalId == terminalId.trimmed()) {
            return compact(QJsonArray { QJsonObject { { QStringLiteral("GPSTime"), v.gpsTime },
                                                      { QStringLiteral("Latitude"), v.latitude },
                                                      { QStringLiteral("Longitude"), v.longitude },
                                                      { QStringLiteral("Speed"), v.speed },
                                                      { QStringLiteral("Direction"), v.direction } } });
        }
    }
    return QStringLiteral("[]");
}

QString FakeWebService::periodRows(const QString &terminalId, const QString &kind, const QString &begin,
                                   const QString &end, const std::function<bool(const QJsonObject &)> &keep) const
{
    const FakeVehicle *v = nullptr;
    // Unlike vehicle(), this scan ends on the last vehicle with the ID when several share it.
    for (const FakeVehicle &candidate : m_vehicles) {
        if (candidate.terminalId == terminalId.trimmed())
            v = &candidate;
    }
    const QDateTime from = readTime(begin);
    const QDateTime to = readTime(end);
    // An unknown vehicle or an unparseable bound gives "[]" rather than an error.
    if (!v || !from.isValid() || !to.isValid())
        return QStringLiteral("[]");

    // Stop rows are timed by their start; every other kind is timed by GPSTime.
    const QString timeKey = kind == QLatin1String("stops") ? QStringLiteral("BTime") : QStringLiteral("GPSTime");
    // Any kind other than the four named falls to the multimedia rows, which is how "media" is
    // handled.
    QJsonArray rows = kind == QLatin1String("track") ? v->track
        : kind == QLatin1String("alarms")            ? v->alarms
        : kind == QLatin1String("stops")             ? v->stops
        : kind == QLatin1String("fuel")              ? v->fuelSamples
                                                     : v->multimedia;
    bool sourced = false;
    // When the track source is set it replaces stored track rows, unless it declines with nullopt.
    // An empty array it returns stays empty and is not filled with made-up rows.
    if (kind == QLatin1String("track") && m_trackSource) {
        if (std::optional<QJsonArray> made = m_trackSource(v->terminalId, from, to)) {
            rows = std::move(*made);
            sourced = true;
        }
    }
    if (rows.isEmpty() && !sourced) {
        // Made-up rows start at from and step by a fixed interval per kind, up to MaxMadeUpRows.
        // For example, a one-hour track query gives rows at 0, 10, 20 ... 60 minutes, seven rows
        // in all. The i-th row is offset by i × 200 in latitude and i × 300 in longitude.
        const int step = kind == QLatin1String("track") ? 600
            : kind == QLatin1String("alarms")           ? 6 * 3600
            : kind == QLatin1String("stops")            ? 12 * 3600
            : kind == QLatin1String("fuel")             ? 1800
                                                        : 24 * 3600;
        // Made-up alarm rows cycle through these four types in turn.
        static const int alarmTypes[] = { 1, 2, 21, 23 };
        int i = 0;
        for (QDateTime t = from; t <= to && i < MaxMadeUpRows; t = t.addSecs(step), ++i) {
            const QString time = writeTime(t);
            const qint64 lat = v->latitude + i * 200;
            const qint64 lon = v->longitude + i * 300;
            if (kind == QLatin1String("track")) {
                rows.append(QJsonObject { { QStringLiteral("GPSTime"), time },
                                          { QStringLiteral("Latitude"), lat },
                                          { QStringLiteral("Longitude"), lon },
                                          { QStringLiteral("Speed"), (i * 7) % 90 },
                                          { QStringLiteral("Direction"), (i * 15) % 360 } });
            } else if (kind == QLatin1String("alarms")) {
                rows.append(QJsonObject { { QStringLiteral("Index"), i + 1 },
                                          { QStringLiteral("GPSTime"), time },
                                          { QStringLiteral("Latitude"), lat },
                                          { QStringLiteral("Longitude"), lon },
                                          { QStringLiteral("newLatitude"), lat },
                                          { QStringLiteral("newLongitude"), lon },
                                          { QStringLiteral("Speed"), 30 },
                                          { QStringLiteral("Direction"), 90 },
                                          { QStringLiteral("State"), QStringLiteral("0") },
                                          { QStringLiteral("PostionID"), 1000 + i },
                                          { QStringLiteral("PostionType"), 1 },
                                          { QStringLiteral("ProcessTime"), time },
                                          { QStringLiteral("SecondNum"), 60 },
                                          { QStringLiteral("Src"), QStringLiteral("1") },
                                          { QStringLiteral("WarnType"), alarmTypes[i % 4] } });
            } else if (kind == QLatin1String("stops")) {
                // Each made-up stop lasts 30 minutes from its start.
                rows.append(QJsonObject { { QStringLiteral("BTime"), time },
                                          { QStringLiteral("ETime"), writeTime(t.addSecs(1800)) },
                                          { QStringLiteral("TimeNum"), QStringLiteral("30") } });
            } else if (kind == QLatin1String("fuel")) {
                rows.append(QJsonObject { { QStringLiteral("GPSTime"), time },
                                          { QStringLiteral("Mileage"), 10000 + i * 5 },
                                          { QStringLiteral("Speed"), (i * 7) % 90 },
                                          { QStringLiteral("FuelAmount"), 60 - i % 40 },
                                          { QStringLiteral("TrunState"), i % 2 } });
            } else {
                // These IDs have the form "<terminal>-<index>". Because made-up rows are not
                // stored, a later picture request for such an ID gets a made-up image with an
                // empty GPSTime.
                rows.append(QJsonObject { { QStringLiteral("ID"), QStringLiteral("%1-%2").arg(v->terminalId).arg(i) },
                                          { QStringLiteral("GPSTime"), time },
                                          { QStringLiteral("Latitude"), QString::number(lat) },
                                          { QStringLiteral("Longitude"), QString::number(lon) },
                                          { QStringLiteral("MMType"), QStringLiteral("1") } });
            }
        }
    }
    // The time window applies to every source, stored and sourced rows included. Rows outside
    // [from, to] or with unreadable times are dropped, and so are rows that keep rejects.
    QJsonArray kept;
    for (const QJsonValue &row : std::as_const(rows)) {
        const QDateTime t = readTime(row.toObject().value(timeKey).toString());
        if (t.isValid() && t >= from && t <= to && (!keep || keep(row.toObject())))
            kept.append(row);
    }
    return compact(kept);
}

QString FakeWebService::picture(const QString &terminalId, const QString &mmId) const
{
    for (const FakeVehicle &v : m_vehicles) {
        if (v.terminalId != terminalId.trimmed())
            continue;
        // An ID without a stored picture still gets an image made up from the ID. Its GPSTime
        // stays empty unless a stored multimedia row has that ID, and if several do the last one
        // wins.
        const QByteArray image = v.pictures.contains(mmId) ? v.pictures.value(mmId) : madeUpPicture(mmId);
        QString time;
        for (const QJsonValue &row : v.multimedia) {
            if (row.toObject().value(QLatin1String("ID")).toString() == mmId)
                time = row.toObject().value(QLatin1String("GPSTime")).toString();
        }
        return compact(QJsonObject { { QStringLiteral("GPSTime"), time },
                                     { QStringLiteral("Img"), QString::fromLatin1(image.toBase64()) } });
    }
    return QStringLiteral("{}");
}

QString FakeWebService::vehicleInfo(const QString &terminalId) const
{
    for (const FakeVehicle &v : m_vehicles) {
        if (v.terminalId != terminalId.trimmed())
            continue;
        // A stored info object is sent unchanged. Otherwise a fixed description is built around
        // the vehicle's department, service end date and terminal ID, which also serves as SimNo.
        if (!v.info.isEmpty())
            return compact(v.info);
        return compact(QJsonObject { { QStringLiteral("VehicleColorName"), QStringLiteral("蓝色") },
                                     { QStringLiteral("VehicleTypeName"), QStringLiteral("小型普通客车") },
                                     { QStringLiteral("DepartmentName"), v.department },
                                     { QStringLiteral("TransTypeName"), QStringLiteral("道路旅客运输") },
                                     { QStringLiteral("RegisterDate"), QStringLiteral("2012-01-01 00:00:00") },
                                     { QStringLiteral("EndServerDate"), v.endServerDate },
                                     { QStringLiteral("TerminalID"), v.terminalId },
                                     { QStringLiteral("SimNo"), v.terminalId },
                                     { QStringLiteral("ProductId"), QStringLiteral("QD-808") },
                                     { QStringLiteral("TerminalTypeName"), QStringLiteral("北斗车载终端") },
                                     { QStringLiteral("Description"), QString() } });
    }
    // An unknown terminal gives the JSON literal null, unlike the "[]" or "{}" of the other
    // queries.
    return QStringLiteral("null");
}

QString FakeWebService::mobileSiteUrl() const
{
    return httpBaseUrl() + QLatin1String(MobileSitePath);
}

FakeAnswer FakeWebService::mobileSite(const QString &page)
{
    // Two small pages in the shape of the maker's mobile site: a title, a few
    // lines of text and links between them, nothing the page view would have
    // to fetch besides; a link leads only to the other page.
    static const QByteArray home
        = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Quonda北斗</title></head><body>"
                         "<h2>Quonda北斗 车辆定位服务</h2>"
                         "<p>实时定位、轨迹回放、车辆状态、远程控制、统计查询与报警推送。</p>"
                         "<p>服务热线：400-000-0000（演示）</p>"
                         "<p><a href=\"%1\">了解更多</a></p>"
                         "</body></html>")
              .arg(QLatin1String(MobileSiteMorePage))
              .toUtf8();
    static const QByteArray more
        = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Quonda北斗 功能介绍</title></head>"
                         "<body>"
                         "<h2>功能介绍</h2>"
                         "<p><b>实时定位</b>：车辆位置每5秒更新一次，地图上显示行驶轨迹。</p>"
                         "<p><b>轨迹回放</b>：任选一天的时段，按时间回放车辆走过的路线与车速。</p>"
                         "<p><b>统计查询</b>：报警、行车里程、停运时段、油量车速与多媒体记录。</p>"
                         "<p><b>远程控制</b>：拍照、设置回传间隔、断油断电、文本与提问下发。</p>"
                         "<p><b>报警推送</b>：绑定手机后，车辆报警即时推送到手机。</p>"
                         "<p>本页由演示后台提供，内容仅供演示。</p>"
                         "<p><a href=\"./\">返回首页</a></p>"
                         "</body></html>")
              .toUtf8();
    // An empty remainder after MobileSitePath gives the home page. Only the one named sub-page is
    // served besides it; anything else is 404.
    if (page.isEmpty())
        return FakeAnswer { 200, "text/html; charset=utf-8", home };
    if (page == QLatin1String(MobileSiteMorePage))
        return FakeAnswer { 200, "text/html; charset=utf-8", more };
    return text("The resource cannot be found.", 404);
}
