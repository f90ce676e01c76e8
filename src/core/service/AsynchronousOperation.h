#pragma once

#include "core/service/AsynchronousOperationDelegates.h"
#include "core/service/ServiceRequest.h"
#include "core/service/SynchronousOperation.h"

#include <QObject>

// Four SOAP requests sent without blocking; each answer goes to the delegate
// of its kind. Main thread only. Starting a request while one of the same
// kind runs supersedes it: only the newest answer of each kind is reported.
// Delegates are not owned; a delegate clears itself before it goes.
class AsynchronousOperation : public QObject
{
    Q_OBJECT
public:
    static AsynchronousOperation &sharedInstance();
    explicit AsynchronousOperation(SynchronousOperation::EndpointSource endpoint, QObject *parent = nullptr);

    void startSingleCarLogin(const QString &vehicleNumber, const QString &password);
    void startGroupLogin(const QString &userName, const QString &password);
    void startGetLastGpsWithTerminalID(qint64 terminalId, const QString &serverHost);
    void startGetListGpsWithTerminalID(qint64 terminalId, const QString &serverHost, const QString &startDate,
                                       const QString &endDate, int isZero);

    SingleCarLoginDelegate *singleCarLoginDelegate() const { return m_singleCarLoginDelegate; }
    void setSingleCarLoginDelegate(SingleCarLoginDelegate *delegate) { m_singleCarLoginDelegate = delegate; }
    GroupLoginDelegate *groupLoginDelegate() const { return m_groupLoginDelegate; }
    void setGroupLoginDelegate(GroupLoginDelegate *delegate) { m_groupLoginDelegate = delegate; }
    GetLastGpsDelegate *getLastGpsDelegate() const { return m_getLastGpsDelegate; }
    void setGetLastGpsDelegate(GetLastGpsDelegate *delegate) { m_getLastGpsDelegate = delegate; }
    GetListGpsDelegate *getListGpsDelegate() const { return m_getListGpsDelegate; }
    void setGetListGpsDelegate(GetListGpsDelegate *delegate) { m_getListGpsDelegate = delegate; }

private:
    enum Kind { SingleCarLogin, GroupLogin, LastGps, ListGps, KindCount };

    void start(Kind kind, const SoapCall &call);
    void succeed(Kind kind, const std::optional<QJsonObject> &record);
    void fail(Kind kind);

    SynchronousOperation::EndpointSource m_endpoint;
    // The request of each kind whose answer still counts.
    quint64 m_current[KindCount] = {};
    quint64 m_nextRequest = 0;
    SingleCarLoginDelegate *m_singleCarLoginDelegate = nullptr;
    GroupLoginDelegate *m_groupLoginDelegate = nullptr;
    GetLastGpsDelegate *m_getLastGpsDelegate = nullptr;
    GetListGpsDelegate *m_getListGpsDelegate = nullptr;
};
