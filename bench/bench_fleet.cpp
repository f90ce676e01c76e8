// The fleet list at the size of a real fleet: a fleet screen of 100, 1,000 and
// 10,000 vehicles is fed the frames its link reads (state answers at login,
// then position reports), and the list is reloaded and painted.
//
// Goals: 10,000 vehicles reporting every 5 s cost under 5% of one core, 1,000
// under 1%; a reload of 10,000 rows and the first paint of the list under
// 50 ms; the login's state answers keep the counters one by one.

#include "core/manager/AppMemoryData.h"
#include "core/terminal/ByteUtility.h"
#include "platform/AppPaths.h"
#include "platform/Reachability.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/Screen.h"
#include "session/fleet/FleetListModel.h"
#include "session/fleet/VEMGroupUserMain.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

QString terminalId(int n)
{
    return QStringLiteral("139%1").arg(n, 8, 10, QLatin1Char('0'));
}

void appendU16(QByteArray &b, quint16 v)
{
    b.append(char(v >> 8)).append(char(v & 0xFF));
}

void appendU32(QByteArray &b, quint32 v)
{
    appendU16(b, quint16(v >> 16));
    appendU16(b, quint16(v & 0xFFFF));
}

// A frame as the relay writes it: flags, escaped, with its check code.
QByteArray frame(quint16 messageId, const QString &terminal, const QByteArray &body)
{
    QByteArray f(1, char(0x7E));
    appendU16(f, messageId);
    appendU16(f, quint16(body.size()));
    f.append(ByteUtility::terminalIDStringToBCD(terminal));
    appendU16(f, 1);
    f.append(body);
    char check = 0;
    for (qsizetype i = 1; i < f.size(); ++i)
        check ^= f.at(i);
    f.append(check).append(char(0x7E));
    ByteUtility::escapeMessage(f);
    return f;
}

QByteArray stateAnswer(const QString &terminal, bool online)
{
    return frame(0x8FE6, terminal, QByteArray(1, online ? 1 : 0));
}

QByteArray positionReport(const QString &terminal, quint16 speedTenths)
{
    QByteArray body;
    appendU32(body, 0);
    appendU32(body, 0x3);
    appendU32(body, 31860000);
    appendU32(body, 117270000);
    appendU16(body, 30);
    appendU16(body, speedTenths);
    appendU16(body, 90);
    body.append(QByteArray::fromHex("260101083000"));
    return frame(0x0200, terminal, body);
}

GroupMsgEntity fleetOf(int size)
{
    QVariantList cars;
    for (int i = 1; i <= size; ++i) {
        cars << QVariantMap { { QStringLiteral("VehicleNO"), QStringLiteral("皖AF%1").arg(i, 5, 10, QLatin1Char('0')) },
                              { QStringLiteral("TerminalID"), terminalId(i) },
                              { QStringLiteral("PHHost"), QString() },
                              { QStringLiteral("PHPort"), QStringLiteral("0") },
                              { QStringLiteral("Available"), QStringLiteral("true") } };
    }
    return GroupMsgEntity::initWithDictionary({ { QStringLiteral("UserID"), QStringLiteral("1001") },
                                                { QStringLiteral("Name"), QStringLiteral("bench") },
                                                { QStringLiteral("CarMsg"), cars } });
}

void feed(VEMGroupUserMain &screen, const QByteArray &bytes)
{
    screen.didReadData(screen.socket(), bytes, 0);
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    AppPaths::setRoot(root.path());
    Reachability::setOverride(true);

    std::printf("bench_fleet: a fleet screen fed its link's frames\n");
    std::printf("%8s %14s %14s %12s %14s %12s %12s %12s\n", "vehicles", "login ms", "per answer us", "report us",
                "core at 5 s %", "order ms", "reload ms", "paint ms");
    for (int size : { 100, 1000, 10000 }) {
        AppMemoryData::sharedInstance().resetForTest();
        auto *rootScreen = new Screen;
        PhoneWindow window(rootScreen);
        window.show();
        auto *screen = new VEMGroupUserMain;
        screen->setGroupMsg(fleetOf(size));
        window.navigationController()->pushViewController(screen, false);
        QCoreApplication::processEvents();

        // Login: one state answer per vehicle, as the relay sends them.
        QList<QByteArray> answers;
        for (int i = 1; i <= size; ++i)
            answers << stateAnswer(terminalId(i), i % 7 != 0);
        auto start = Clock::now();
        for (const QByteArray &answer : std::as_const(answers))
            feed(*screen, answer);
        const double loginMs = msSince(start);

        // Reports of random vehicles at random speeds.
        QRandomGenerator random(7);
        constexpr int reports = 20000;
        QList<QByteArray> frames;
        for (int i = 0; i < 2000; ++i)
            frames << positionReport(terminalId(1 + int(random.bounded(size))), quint16(random.bounded(1200)));
        start = Clock::now();
        for (int i = 0; i < reports; ++i)
            feed(*screen, frames.at(i % frames.size()));
        const double perReportUs = msSince(start) * 1000 / reports;

        start = Clock::now();
        screen->sortingSpeed();
        const double orderMs = msSince(start);

        // A fleet of this size reporting every 5 s, with the timed order every 10 s.
        const double corePercent = (size / 5.0 * perReportUs / 1e6 + orderMs / 1000 / 10) * 100;

        start = Clock::now();
        screen->tableviewReload();
        const double reloadMs = msSince(start);
        start = Clock::now();
        screen->table()->viewport()->repaint();
        const double paintMs = msSince(start);

        std::printf("%8d %14.1f %14.2f %12.2f %14.3f %12.2f %12.2f %12.2f\n", size, loginMs, loginMs * 1000 / size,
                    perReportUs, corePercent, orderMs, reloadMs, paintMs);
        if (screen->states().allNum() != size || screen->table()->rowCount() != size)
            std::printf("  unexpected: %d answered, %d rows\n", screen->states().allNum(), screen->table()->rowCount());
    }
    std::printf("goals: core share under 1%% (1,000) and 5%% (10,000); reload and paint of 10,000 under 50 ms\n");
    return 0;
}
