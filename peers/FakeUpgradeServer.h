#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QUdpSocket;

// The upgrade server's terminal query on 127.0.0.1: a UDP datagram
// "*<terminal ID>,A#" (UTF-8) is answered, to the address and port it came
// from, with one datagram of GB18030 text telling what the server knows of
// that terminal. Anything else is recorded and left unanswered, as the server
// does with datagrams it cannot read.
class FakeUpgradeServer : public QObject
{
    Q_OBJECT
public:
    // Longer datagrams are not queries.
    static constexpr int MaxQueryBytes = 64;

    explicit FakeUpgradeServer(QObject *parent = nullptr);
    ~FakeUpgradeServer() override;

    // Binds 127.0.0.1 (port 0: any free port). False when it cannot.
    bool listen(quint16 port = 0);
    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }

    // The answer for one terminal; others get answerForUnknown().
    void setAnswer(const QString &terminalId, const QString &text);
    static QString answerForUnknown(const QString &terminalId);
    // Queries are recorded but nothing is answered while true.
    void setSilent(bool silent) { m_silent = silent; }

    // Every datagram received, in order.
    QList<QByteArray> received() const { return m_received; }
    void clearReceived() { m_received.clear(); }

    // The terminal ID of a query datagram; empty when it is not one.
    static QString terminalIdOfQuery(const QByteArray &datagram);

Q_SIGNALS:
    void datagramReceived(const QByteArray &datagram);

private:
    void readPending();

    QUdpSocket *m_socket;
    quint16 m_port = 0;
    QHash<QString, QString> m_answers;
    QList<QByteArray> m_received;
    bool m_silent = false;
};
