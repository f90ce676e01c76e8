#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;

// The relay server of the terminals' live links, with simulated terminals, on
// 127.0.0.1. It reads what it receives with its own reading of the relay's
// frames (flags, escaping, header, check code), records every frame, and
// answers as the relay and its terminals do: the logins 0x8FE1 and 0x8FE2,
// heartbeats, position queries (0x0201 echoing the query's flow number),
// online-state queries (0x8FE6) and the alarm binding 0x8FE5; each command
// gets the terminal's reply, which echoes the command's flow number (0x0001,
// 0x0500, 0x0F01, 0x0302, 0x0104, 0x0F0A); a picture command is followed by
// the picture in sub-packaged 0x0801 frames, or by 0x0F03 when the terminal
// fails it. Position reports and alarms go out on demand.
//
// Faults on request: every frame split across two writes, the frames of one
// moment batched in one write, silence (frames are recorded, nothing is
// answered), connections closed by the relay, and a relay that stops reading.
//
// Terminals are known by their 11-digit ID (the header's 12 digits without the
// first); one is made with default values on first contact. Writes are paced
// with real timers, never with the application's clock, so a test's virtual
// clock does not hold the relay up.
class FakeRelay : public QObject
{
    Q_OBJECT
public:
    // Message IDs as the relay knows them.
    enum MessageId : quint16 {
        GeneralResponse = 0x0001,
        ParameterAnswer = 0x0104,
        PositionReport = 0x0200,
        PositionAnswer = 0x0201,
        QuestionAnswer = 0x0302,
        DoorControlAnswer = 0x0500,
        MultimediaData = 0x0801,
        CircuitControlAnswer = 0x0F01,
        PictureFailed = 0x0F03,
        FirmwareAnswer = 0x0F0A,
        SetParameters = 0x8103,
        QueryParameters = 0x8104,
        TerminalControl = 0x8105,
        PositionQuery = 0x8201,
        TextMessage = 0x8300,
        Question = 0x8302,
        CallBack = 0x8400,
        DoorControl = 0x8500,
        TakePicture = 0x8801,
        CircuitControl = 0x8F01,
        FirmwareQuery = 0x8F0A,
        FleetLogin = 0x8FE1,
        SingleLogin = 0x8FE2,
        Heartbeat = 0x8FE3,
        HeartbeatAnswer = 0x8FE4,
        AlarmBinding = 0x8FE5,
        OnlineState = 0x8FE6,
        PictureResend = 0x8FE7,
    };

    // One frame as the relay received it.
    struct Frame
    {
        int connection = 0; // serial of the connection, from 1
        QByteArray wire; // as it came, flags included, still escaped
        QByteArray bytes; // unescaped, flags included
        quint16 messageId = 0;
        quint16 properties = 0;
        QString terminalNumber; // the header's 12 digits
        quint16 flowNumber = 0;
        QByteArray body; // the declared length, cut where the bytes end
        bool checkCodeValid = false;

        QString terminalId() const { return terminalNumber.mid(1); }
    };

    // A simulated terminal behind the relay.
    struct Terminal
    {
        bool online = true;
        // Commands are recorded but get no reply while false.
        bool answersCommands = true;
        quint32 alarmWord = 0;
        quint32 statusWord = 0x00000003; // ACC on, positioned
        quint32 latitude = 31859600; // millionths of a degree
        quint32 longitude = 117271000;
        quint16 altitude = 30;
        quint16 speed = 0; // tenths of km/h
        quint16 direction = 0;
        QDateTime time = QDateTime(QDate(2026, 1, 1), QTime(8, 0));
        quint32 reportInterval = 30; // parameter 0x0029, seconds
        quint8 answerId = 1; // the answer it picks for a question
        QByteArray firmwareText = "QD-T1.2.3 20251201";
        quint8 commandResult = 0; // result of its general responses

        // Alarm binding: the device-token hashes bound to it.
        QSet<QString> boundTokens;

        // The picture it takes: JPEG bytes sent in packages of this size;
        // packages listed in skipPackages go missing on the first sending
        // and come when asked for again; those in lostPackages never come.
        // A claimedTotal above 0 is the total its packages say, whatever
        // their real number (a picture too large to be taken in).
        QByteArray picture;
        int packageSize = 512;
        QSet<int> skipPackages;
        QSet<int> lostPackages;
        int claimedTotal = 0;
        bool failsPictures = false;
        quint32 multimediaId = 1;
        // The camera (channel) and resolution code of the last picture command.
        int pictureChannel = 0;
        int pictureResolution = 0;
    };

    explicit FakeRelay(QObject *parent = nullptr);
    ~FakeRelay() override;

    // Listens on 127.0.0.1 (port 0: any free port).
    bool listen(quint16 port = 0);
    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const;

    // The terminal of that 11-digit ID, made with default values if new.
    Terminal &terminal(const QString &terminalId);

    // What a terminal's camera sees, by terminal ID, channel and resolution
    // code of the picture command; when set, each picture command takes its
    // picture with it (the terminal's own picture otherwise).
    using Camera = std::function<QByteArray(const QString &terminalId, int channel, int resolution)>;
    void setCamera(Camera camera) { m_camera = std::move(camera); }
    // The picture size of a resolution code of the picture command (an
    // unknown code is taken as the smallest, as the builder writes it).
    static QSize pictureSize(int resolution);

    // Recording.
    QList<Frame> received() const { return m_received; }
    QList<Frame> received(quint16 messageId) const;
    QList<quint16> receivedIds(int connection = 0) const;
    // Frames too short to hold a header (received, not answered).
    int malformedCount() const { return m_malformed; }
    void clearReceived();
    // Connections accepted so far, and those still open.
    int connectionCount() const { return m_serial; }
    int openConnectionCount() const;
    // Serial of the newest open connection (0: none).
    int latestConnection() const;

    // Where position reports, alarms and online states go. By default to
    // every open connection. With routing on, as the real relay forwards
    // them: only to the connections that watch the terminal. A connection
    // watches each terminal it sent a frame for (login, heartbeat, query,
    // command), and a fleet login, or a heartbeat carrying a fleet user's ID,
    // watches the terminals of that user's fleet.
    void setRoutesByTerminal(bool routes) { m_routes = routes; }
    // The terminals of a fleet user, by the user ID the fleet login carries.
    void setFleet(quint32 userId, const QStringList &terminalIds) { m_fleets.insert(userId, terminalIds); }

    // Sent on demand to the connections above.
    void sendPositionReport(const QString &terminalId);
    // Sets the terminal's alarm word and reports its position with it.
    void sendAlarm(const QString &terminalId, quint32 alarmWord);
    void sendOnlineState(const QString &terminalId, quint8 stateByte);
    // A frame of the relay's own making (its next flow number unless given).
    void sendFrame(quint16 messageId, const QString &terminalNumber, const QByteArray &body,
                   std::optional<quint16> flowNumber = {});
    // Bytes as they are (malformed frames, several frames at once).
    void sendRaw(const QByteArray &bytes);

    // The frame as the relay builds it: header, body, check code, flags and
    // escaping. A terminal number of 11 digits is padded to 12.
    static QByteArray buildFrame(quint16 messageId, const QString &terminalNumber, quint16 flowNumber,
                                 const QByteArray &body);
    // A frame of one package of a sub-packaged message.
    static QByteArray buildPackage(quint16 messageId, const QString &terminalNumber, quint16 flowNumber, quint16 total,
                                   quint16 index, const QByteArray &body);
    // The 28 bytes of a position report of the terminal.
    static QByteArray positionReport(const Terminal &terminal);

    // Faults.
    // Every unit written (a frame, or a batch) goes out in two writes, the
    // second splitDelayMs after the first.
    void setSplitFrames(bool split) { m_split = split; }
    void setSplitDelayMs(int ms) { m_splitDelayMs = ms; }
    // The frames of one turn of the event loop go out in one write.
    void setBatchFrames(bool batch) { m_batch = batch; }
    // Frames are recorded but nothing is answered.
    void setSilent(bool silent) { m_silent = silent; }
    // A relay that takes logins in without ever answering them (it still
    // answers everything else).
    void setWithholdsLoginAnswers(bool withholds) { m_withholdsLogins = withholds; }
    // Stops reading (the connection's data waits unread); false reads it all.
    void setStalled(bool stalled);
    // The relay closes every open connection.
    void closeConnections();

Q_SIGNALS:
    void frameReceived(const FakeRelay::Frame &frame);
    void connectionOpened(int serial);
    void connectionClosed(int serial);

private:
    struct Connection
    {
        int serial = 0;
        QPointer<QTcpSocket> socket;
        QByteArray pending; // an unfinished frame, from its start flag
        QList<QByteArray> outgoing; // chunks waiting for their turn
        bool pumping = false;
        QByteArray batch;
        bool batchQueued = false;
        QSet<QString> watched;
    };

    void onNewConnection();
    void readFrom(Connection *connection);
    void handleFrame(Connection *connection, const QByteArray &wire);
    void answer(Connection *connection, const Frame &frame);
    void sendPicture(Connection *connection, const QString &terminalNumber, const Terminal &terminal,
                     const QSet<int> &skip);
    QByteArray picturePackage(const QString &terminalNumber, const Terminal &terminal, int index) const;
    int packageCount(const Terminal &terminal) const;
    quint16 nextFlow() { return m_flow++; }
    void queue(Connection *connection, const QByteArray &bytes);
    void emitUnit(Connection *connection, const QByteArray &unit);
    void pump(Connection *connection);
    void broadcast(const QByteArray &bytes);
    void watch(Connection *connection, const Frame &frame);
    void deliver(const QString &terminalId, const QByteArray &bytes);

    QTcpServer *m_server;
    std::vector<std::unique_ptr<Connection>> m_connections;
    QMap<QString, Terminal> m_terminals;
    QList<Frame> m_received;
    int m_malformed = 0;
    int m_serial = 0;
    quint16 m_flow = 0;
    bool m_split = false;
    int m_splitDelayMs = 20;
    bool m_batch = false;
    bool m_silent = false;
    bool m_withholdsLogins = false;
    bool m_stalled = false;
    bool m_routes = false;
    QMap<quint32, QStringList> m_fleets;
    Camera m_camera;
};

Q_DECLARE_METATYPE(FakeRelay::Frame)
