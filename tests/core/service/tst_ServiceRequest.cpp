/*
 * Checks ServiceRequest, ServiceAnswer, the static helpers of SynchronousOperation and
 * XmlDictionaryReader on fixed inputs, with no network. The covered areas are query and date
 * encoding, the answer shapes the client accepts, the exact SOAP envelope, the label that selects
 * the HTTP dialect, and how XML becomes a nested map that is read by path. Each data row feeds one
 * function and compares text. Optional JSON results are rendered by shown, so a missing value
 * compares as "null".
 */
#include "core/service/ServiceAnswer.h"
#include "core/service/ServiceRequest.h"
#include "core/service/SynchronousOperation.h"
#include "core/service/XmlDictionaryReader.h"

#include "TestRegistry.h"

#include <QJsonDocument>
#include <QTest>

namespace {
// Renders an optional object as compact JSON, or as "null" when absent, so one string column
// covers both cases.
QString shown(const std::optional<QJsonObject> &value)
{
    return value ? QString::fromUtf8(QJsonDocument(*value).toJson(QJsonDocument::Compact)) : QStringLiteral("null");
}

QString shown(const std::optional<QJsonArray> &value)
{
    return value ? QString::fromUtf8(QJsonDocument(*value).toJson(QJsonDocument::Compact)) : QStringLiteral("null");
}
} // namespace

// The request forms and answer shapes, without a network.
class TestServiceRequest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void utilForDate_data();
    void utilForDate();
    void encodeQueryValue_data();
    void encodeQueryValue();
    void answerShapes_data();
    void answerShapes();
    void envelopeIsExactAndEscaped();
    void dialectByLabel();
    void xmlDictionary_data();
    void xmlDictionary();
    void xmlReaderErrorGoesToSlot();
    void utf8Text_data();
    void utf8Text();
};

void TestServiceRequest::utf8Text_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("whole");
    // The last character takes three bytes in UTF-8, so chopping one or two bytes leaves a cut
    // sequence.
    const QByteArray mileage = QString::fromUtf8("12.9公里").toUtf8();
    QTest::newRow("whole") << mileage << true;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("last character cut by one byte") << mileage.chopped(1) << false;
    QTest::newRow("last character cut by two bytes") << mileage.chopped(2) << false;
    // The byte 0xff is never valid in UTF-8.
    QTest::newRow("invalid byte") << QByteArray("12\xff") << false;
    // A continuation byte with no lead byte in front of it.
    QTest::newRow("lone continuation byte") << QByteArray("\x80") << false;
}

void TestServiceRequest::utf8Text()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, whole);
    // utf8Text returns no value for any bytes that are not whole UTF-8. Empty input counts as
    // whole.
    QCOMPARE(ServiceRequest::utf8Text(bytes).has_value(), whole);
    if (whole)
        QCOMPARE(ServiceRequest::utf8Text(bytes)->toUtf8(), bytes);
}

void TestServiceRequest::utilForDate_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("expected");
    // The date and time pieces are joined by a blank encoded as %20, and ':' and '-' are kept.
    QTest::newRow("date and time") << "2013-05-01 08:30:00"
                                   << "2013-05-01%2008:30:00";
    QTest::newRow("date only") << "2013-05-01"
                               << "2013-05-01";
    // Both pieces are one character long, so nothing is left.
    QTest::newRow("one-character pieces dropped") << "a b"
                                                  << "";
    QTest::newRow("empty") << ""
                           << "";
    // The statistics dialog sends its texts with a leading blank and two blanks inside.
    QTest::newRow("dialog blanks") << " 2013-05-01  08:30:00"
                                   << "2013-05-01%2008:30:00";
    // Inside each piece, characters that could end or add a query argument are percent-encoded: &
    // as %26, = as %3D, + as %2B.
    QTest::newRow("hostile piece encoded") << "2013&x=1 08:00+1"
                                           << "2013%26x%3D1%2008:00%2B1";
    // A literal percent sign becomes %25, so it cannot be read as the start of an escape.
    QTest::newRow("percent encoded") << "100% 08:00"
                                     << "100%25%2008:00";
}

void TestServiceRequest::utilForDate()
{
    QFETCH(QString, date);
    QFETCH(QString, expected);
    // utilForDate is static, so no client or endpoint is needed.
    QCOMPARE(SynchronousOperation::utilForDate(date), expected);
}

void TestServiceRequest::encodeQueryValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain id") << "13800000001"
                              << "13800000001";
    // Hyphen, dot, underscore, tilde and colon are left as they are.
    QTest::newRow("kept marks") << "a-b.c_d~e:f"
                                << "a-b.c_d~e:f";
    // A non-ASCII character is encoded as its UTF-8 bytes, three escapes here.
    QTest::newRow("chinese plate") << "京A12345"
                                   << "%E4%BA%ACA12345";
    // Every query delimiter is encoded.
    QTest::newRow("query delimiters") << "a&b=c?d#e"
                                      << "a%26b%3Dc%3Fd%23e";
    QTest::newRow("plus and percent") << "1+1%"
                                      << "1%2B1%25";
    // A blank becomes %20, not +.
    QTest::newRow("angle brackets and blank") << "<a b>"
                                              << "%3Ca%20b%3E";
    QTest::newRow("slash and semicolon") << "a/b;c"
                                         << "a%2Fb%3Bc";
    // A leading hyphen is kept.
    QTest::newRow("negative number") << "-1"
                                     << "-1";
}

void TestServiceRequest::encodeQueryValue()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(ServiceRequest::encodeQueryValue(value), expected);
}

void TestServiceRequest::answerShapes_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("firstRecord");
    QTest::addColumn<QString>("nonEmptyList");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("trueFlag");

    // With no answer at all, every shape is null and the flag is false.
    QTest::newRow("no answer") << false << ""
                               << "null"
                               << "null"
                               << "null"
                               << "null" << false;
    // An empty array is a list, but not a nonEmptyList, and it has no first record.
    QTest::newRow("empty array") << true << "[]"
                                 << "null"
                                 << "null"
                                 << "[]"
                                 << "null" << false;
    // firstRecord takes the first element when that element is an object.
    QTest::newRow("array of records") << true << R"([{"a":1},{"a":2}])"
                                      << R"({"a":1})"
                                      << R"([{"a":1},{"a":2}])"
                                      << R"([{"a":1},{"a":2}])"
                                      << "null" << false;
    // A bare object is both its own first record and a record, but it is not a list.
    QTest::newRow("object") << true << R"({"a":1})"
                            << R"({"a":1})"
                            << "null"
                            << "null"
                            << R"({"a":1})" << false;
    // nonEmptyList and list accept elements that are not objects; firstRecord does not.
    QTest::newRow("array of numbers") << true << "[1]"
                                      << "null"
                                      << "[1]"
                                      << "[1]"
                                      << "null" << false;
    // Text that does not parse gives null for every shape.
    QTest::newRow("not json") << true << "{oops"
                              << "null"
                              << "null"
                              << "null"
                              << "null" << false;
    QTest::newRow("empty text") << true << ""
                                << "null"
                                << "null"
                                << "null"
                                << "null" << false;
    // trueFlag holds only for the exact text "true".
    QTest::newRow("true") << true << "true"
                          << "null"
                          << "null"
                          << "null"
                          << "null" << true;
    // The check is case-sensitive.
    QTest::newRow("True") << true << "True"
                          << "null"
                          << "null"
                          << "null"
                          << "null" << false;
    // No trimming is done, so a trailing blank fails.
    QTest::newRow("true with blank") << true << "true "
                                     << "null"
                                     << "null"
                                     << "null"
                                     << "null" << false;
}

void TestServiceRequest::answerShapes()
{
    QFETCH(bool, present);
    QFETCH(QString, text);
    // The answer is absent when the row says so; otherwise it holds the text, even when that text
    // is empty.
    const std::optional<QString> answer = present ? std::optional<QString>(text) : std::nullopt;
    QTEST(shown(ServiceAnswer::firstRecord(answer)), "firstRecord");
    QTEST(shown(ServiceAnswer::nonEmptyList(answer)), "nonEmptyList");
    QTEST(shown(ServiceAnswer::list(answer)), "list");
    QTEST(shown(ServiceAnswer::record(answer)), "record");
    QTEST(ServiceAnswer::trueFlag(answer), "trueFlag");
}

void TestServiceRequest::envelopeIsExactAndEscaped()
{
    // pwd holds each XML special character the escaping has to handle.
    const SoapCall call { QStringLiteral("getLoginCar"),
                          { { QStringLiteral("carNo"), QStringLiteral("京A1") },
                            { QStringLiteral("pwd"), QStringLiteral("a<&>\"b") } } };
    // The expected envelope has the declaration, the SOAP 1.2 namespaces, the operation element
    // with the given namespace, and the arguments in the given order. The characters < & > and the
    // double quote become entities, while non-ASCII text is written as it is.
    QCOMPARE(ServiceRequest::soapEnvelope(call, QStringLiteral("http://tempuri.org/")),
             QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "
                            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                            "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
                            "<getLoginCar xmlns=\"http://tempuri.org/\"><carNo>京A1</carNo>"
                            "<pwd>a&lt;&amp;&gt;&quot;b</pwd></getLoginCar></soap12:Body></soap12:Envelope>"));
}

void TestServiceRequest::dialectByLabel()
{
    // Only this exact label selects HTTP.
    QVERIFY(SynchronousOperation::usesHttpDialect(QStringLiteral("部标")));
    QVERIFY(!SynchronousOperation::usesHttpDialect(QStringLiteral("C 组")));
    QVERIFY(!SynchronousOperation::usesHttpDialect(QString()));
    // A trailing blank is not trimmed, so it does not match.
    QVERIFY(!SynchronousOperation::usesHttpDialect(QStringLiteral("部标 ")));
}

void TestServiceRequest::xmlDictionary_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("expected");

    // A SOAP answer whose result text is JSON, escaped with XML entities.
    const QString answer = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
        "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
        "<soap:Body><xResponse xmlns=\"urn:x\"><xResult>[{&quot;a&quot;:&quot;&lt;1&gt;&quot;}]</xResult></xResponse>"
        "</soap:Body></soap:Envelope>");
    // The path names elements with their prefixes as written, and ends in "text" for the element's
    // text.
    const QStringList resultPath { QStringLiteral("soap:Envelope"), QStringLiteral("soap:Body"),
                                   QStringLiteral("xResponse"), QStringLiteral("xResult"), QStringLiteral("text") };
    // Entities are decoded in the text.
    QTest::newRow("soap answer") << answer << resultPath << R"([{"a":"<1>"}])";
    // The prefix is part of each key, so s: keys do not match a soap: path.
    QTest::newRow("other prefix is another name")
        << QString(answer).replace(QStringLiteral("soap:"), QStringLiteral("s:")) << resultPath << "<missing>";
    QTest::newRow("empty result element has no text")
        << QStringLiteral("<soap:Envelope><soap:Body><xResponse><xResult /></xResponse></soap:Body></soap:Envelope>")
        << resultPath << "<missing>";
    // Two sibling elements with the same name become a list, so the path stops there.
    QTest::newRow("repeated element is a list, not a path")
        << QStringLiteral("<soap:Envelope><soap:Body><xResponse><xResult>1</xResult><xResult>2</xResult></xResponse>"
                          "</soap:Body></soap:Envelope>")
        << resultPath << "<missing>";
    // CDATA content becomes plain text.
    QTest::newRow("cdata text") << QStringLiteral("<string><![CDATA[[1]]]></string>")
                                << QStringList { QStringLiteral("string"), QStringLiteral("text") } << "[1]";
    // Blanks around the text are kept.
    QTest::newRow("text kept as sent") << QStringLiteral("<r> true </r>")
                                       << QStringList { QStringLiteral("r"), QStringLiteral("text") } << " true ";
}

void TestServiceRequest::xmlDictionary()
{
    QFETCH(QString, xml);
    QFETCH(QStringList, path);
    const std::optional<QVariantMap> dictionary = XmlDictionaryReader::dictionaryForXMLString(xml);
    QVERIFY(dictionary);
    const std::optional<QVariant> value = XmlDictionaryReader::valueAtPath(*dictionary, path);
    // A path that fails, or that ends on something other than a string, shows as <missing>.
    QTEST(value && value->typeId() == QMetaType::QString ? value->toString() : QStringLiteral("<missing>"), "expected");
}

void TestServiceRequest::xmlReaderErrorGoesToSlot()
{
    // Empty text, mismatched tags, JSON, an unclosed root and an undefined entity must each fail.
    const QStringList malformed { QString(), QStringLiteral("<a><b></a>"), QStringLiteral("[{\"json\":1}]"),
                                  QStringLiteral("<soap:Envelope>"), QStringLiteral("<a>&undefined;</a>") };
    for (const QString &xml : malformed) {
        ServiceError error;
        QVERIFY2(!XmlDictionaryReader::dictionaryForXMLString(xml, &error), qPrintable(xml));
        // Each failure fills the slot with the XML reader domain and a non-empty message.
        QCOMPARE(error.domain, QLatin1String(ServiceError::XmlReaderDomain));
        QVERIFY(!error.message.isEmpty());
    }
    // Nesting deeper than the reader's limit is refused rather than followed.
    QString deep;
    // Opens and then closes MaxDepth + 1 elements, so the document is well formed and only its
    // depth is wrong.
    for (int i = 0; i < XmlDictionaryReader::MaxDepth + 1; ++i)
        deep += QStringLiteral("<e>");
    for (int i = 0; i < XmlDictionaryReader::MaxDepth + 1; ++i)
        deep += QStringLiteral("</e>");
    ServiceError error;
    QVERIFY(!XmlDictionaryReader::dictionaryForXMLString(deep, &error));
    QVERIFY(error.isSet());
}

QUONDA_TEST(TestServiceRequest)
#include "tst_ServiceRequest.moc"
