/*
 * Each of the four SOAP calls goes through start(), which checks reachability, stamps the request
 * with a fresh number recorded for its kind, and posts it without blocking to the endpoint's
 * address. The reply callback drops any answer whose number is no longer current for its kind, so
 * a newer request of the same kind silences older ones. A reply that never arrived is reported as
 * failure. Any received reply is reported as success, with ServiceAnswer::firstRecord of the
 * extracted result, or of an empty result when the status, decoding or extraction failed.
 * succeed() and fail() route each kind to its delegate and do nothing when none is set.
 */
#include "core/service/AsynchronousOperation.h"

#include "core/service/NetworkState.h"
#include "core/service/ServiceAnswer.h"
#include "platform/HttpClient.h"

AsynchronousOperation &AsynchronousOperation::sharedInstance()
{
    // Allocated once and parented to the application object. The endpoint is not fixed here: the
    // lambda is called again at each request, so a changed SynchronousOperation endpoint applies
    // to the next start.
    static AsynchronousOperation *instance = new AsynchronousOperation(
        [] { return SynchronousOperation::sharedInstance().endpoint(); }, QCoreApplication::instance());
    return *instance;
}

AsynchronousOperation::AsynchronousOperation(SynchronousOperation::EndpointSource endpoint, QObject *parent)
    : QObject(parent)
    , m_endpoint(std::move(endpoint))
{ }

void AsynchronousOperation::startSingleCarLogin(const QString &vehicleNumber, const QString &password)
{
    start(SingleCarLogin,
          { QStringLiteral("getLoginCar"),
            { { QStringLiteral("carNo"), vehicleNumber }, { QStringLiteral("pwd"), password } } });
}

void AsynchronousOperation::startGroupLogin(const QString &userName, const QString &password)
{
    start(GroupLogin,
          { QStringLiteral("getLoginUser"),
            { { QStringLiteral("userName"), userName }, { QStringLiteral("pwd"), password } } });
}

void AsynchronousOperation::startGetLastGpsWithTerminalID(qint64 terminalId, const QString &serverHost)
{
    start(LastGps,
          { QStringLiteral("getLastGps"),
            { { QStringLiteral("imp_tId"), QString::number(terminalId) },
              { QStringLiteral("serverHost"), serverHost } } });
}

void AsynchronousOperation::startGetListGpsWithTerminalID(qint64 terminalId, const QString &serverHost,
                                                          const QString &startDate, const QString &endDate, int isZero)
{
    start(ListGps,
          { QStringLiteral("getListGps"),
            { { QStringLiteral("imp_tId"), QString::number(terminalId) },
              { QStringLiteral("serverHost"), serverHost },
              { QStringLiteral("strDate"), startDate },
              { QStringLiteral("endDate"), endDate },
              { QStringLiteral("isZero"), QString::number(isZero) } } });
}

void AsynchronousOperation::start(Kind kind, const SoapCall &call)
{
    // Without a network the failure is reported before start() returns and no request number is
    // taken. An earlier request of this kind therefore stays current and its answer still counts.
    if (!NetworkState::isNetworkEnabled()) {
        fail(kind);
        return;
    }
    // Numbering starts at 1, so the zero that m_current starts with never matches a live request.
    const quint64 id = ++m_nextRequest;
    m_current[kind] = id;
    // The operation name is copied because the callback runs after the call reference is gone.
    const QString operation = call.operation;
    HttpClient::postAsync(ServiceRequest::soapHttpRequest(m_endpoint().address, call), this,
                          [this, kind, id, operation](const HttpReply &reply) {
                              // A newer start of this kind has overwritten the entry. For example,
                              // LastGps requests 3 then 5 leave m_current[LastGps] at 5, so the
                              // answer to 3 is dropped.
                              if (m_current[kind] != id)
                                  return;
                              // Only a reply that never arrived counts as failure. A received
                              // reply with an error status is passed on as success with an empty
                              // result.
                              if (!reply.received) {
                                  fail(kind);
                                  return;
                              }
                              std::optional<QString> result;
                              if (reply.isSuccess()) {
                                  // No error slot is given, so a failed extraction only leaves the
                                  // result empty.
                                  if (const std::optional<QString> text = ServiceRequest::utf8Text(reply.body))
                                      result = ServiceRequest::soapResultText(*text, operation, nullptr);
                              }
                              succeed(kind, ServiceAnswer::firstRecord(result));
                          });
}

void AsynchronousOperation::succeed(Kind kind, const std::optional<QJsonObject> &record)
{
    // KindCount is no request kind; it is listed so that the switch names every enumerator.
    switch (kind) {
    case SingleCarLogin:
        if (m_singleCarLoginDelegate)
            m_singleCarLoginDelegate->singleCarLoginDidSucceed(record);
        break;
    case GroupLogin:
        if (m_groupLoginDelegate)
            m_groupLoginDelegate->groupLoginDidSucceed(record);
        break;
    case LastGps:
        if (m_getLastGpsDelegate)
            m_getLastGpsDelegate->getLastGpsDidSucceed(record);
        break;
    case ListGps:
        if (m_getListGpsDelegate)
            m_getListGpsDelegate->getListGpsDidSucceed(record);
        break;
    case KindCount:
        break;
    }
}

void AsynchronousOperation::fail(Kind kind)
{
    switch (kind) {
    case SingleCarLogin:
        if (m_singleCarLoginDelegate)
            m_singleCarLoginDelegate->singleCarLoginDidFail();
        break;
    case GroupLogin:
        if (m_groupLoginDelegate)
            m_groupLoginDelegate->groupLoginDidFail();
        break;
    case LastGps:
        if (m_getLastGpsDelegate)
            m_getLastGpsDelegate->getLastGpsDidFail();
        break;
    case ListGps:
        if (m_getListGpsDelegate)
            m_getListGpsDelegate->getListGpsDidFail();
        break;
    case KindCount:
        break;
    }
}
