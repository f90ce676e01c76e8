/*
 * Tests PhoneLocationSource in two ways: through a recording source that the Installer makes
 * create() return, and through the desktop form used when no maker is set. The installer's
 * current() is the source most recently made, and deliver() reports whether a coordinate got
 * through. world() keeps the calls made, the count of sources made and whether location services
 * are on. Coordinates pass only once authorization is granted and updating has started, and they
 * stop again after stopUpdatingLocation().
 */
#include "platform/PhoneLocationSource.h"
#include "platform/RecordingLocationSource.h"

#include "TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestPhoneLocationSource : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recordingSourceDeliversOnlyWhatASourceWould();
    void refusalAndBreakdown();
    void desktopFormNeverFailsHard();
};

void TestPhoneLocationSource::recordingSourceDeliversOnlyWhatASourceWould()
{
    RecordingLocationSource::Installer installer;
    QObject owner;
    PhoneLocationSource *source = PhoneLocationSource::create(&owner);
    QCOMPARE(installer.current(), source);
    QCOMPARE(source->parent(), &owner);
    QSignalSpy locations(source, &PhoneLocationSource::didUpdateLocations);
    QSignalSpy statuses(source, &PhoneLocationSource::didChangeAuthorizationStatus);

    // Not started, not allowed: nothing comes.
    QVERIFY(!installer.current()->deliver(QGeoCoordinate(31.86, 117.27)));
    source->requestWhenInUseAuthorization();
    QCOMPARE(source->authorizationStatus(), PhoneLocationSource::AuthorizedWhenInUse);
    QCOMPARE(statuses.count(), 1);
    QVERIFY(!installer.current()->deliver(QGeoCoordinate(31.86, 117.27)));
    source->startUpdatingLocation();
    QVERIFY(source->isUpdatingLocation());
    QVERIFY(installer.current()->deliver(QGeoCoordinate(31.86, 117.27)));
    QCOMPARE(locations.count(), 1);
    QCOMPARE(locations.first().first().value<QList<QGeoCoordinate>>().last(), QGeoCoordinate(31.86, 117.27));
    source->stopUpdatingLocation();
    QVERIFY(!installer.current()->deliver(QGeoCoordinate(31.87, 117.27)));
    QCOMPARE(installer.world().calls,
             QStringList({ QStringLiteral("requestWhenInUse"), QStringLiteral("start"), QStringLiteral("stop") }));

    // Destroying the source unregisters it from the installer, which leaves current() null.
    delete source;
    QVERIFY(!installer.current());
}

void TestPhoneLocationSource::refusalAndBreakdown()
{
    RecordingLocationSource::Installer installer;
    std::unique_ptr<PhoneLocationSource> source(PhoneLocationSource::create(nullptr));
    QSignalSpy statuses(source.get(), &PhoneLocationSource::didChangeAuthorizationStatus);
    // A denial is reported through didChangeAuthorizationStatus on its own, before any request is
    // made.
    installer.current()->deny();
    QCOMPARE(statuses.count(), 1);
    // Asking for more after a denial leaves the status at Denied.
    source->requestAlwaysAuthorization();
    QCOMPARE(source->authorizationStatus(), PhoneLocationSource::Denied);
    source->startUpdatingLocation();
    QVERIFY(!installer.current()->deliver(QGeoCoordinate(31.86, 117.27)));

    // A machine without any source.
    installer.world().servicesEnabled = false;
    std::unique_ptr<PhoneLocationSource> none(PhoneLocationSource::create(nullptr));
    QVERIFY(!none->locationServicesEnabled());
    none->startUpdatingLocation();
    QVERIFY(!none->isUpdatingLocation());
    // A source that breaks down says so.
    QSignalSpy gone(none.get(), &PhoneLocationSource::unavailable);
    // current() now names the second source, so the breakdown reaches none and not source. Two
    // sources have been made under this installer.
    installer.current()->breakDown();
    QCOMPARE(gone.count(), 1);
    QCOMPARE(installer.world().made, 2);
}

void TestPhoneLocationSource::desktopFormNeverFailsHard()
{
    // Whatever this machine has (often nothing), the desktop form answers at
    // once and starts and stops without harm.
    PhoneLocationSource::setMaker({});
    std::unique_ptr<PhoneLocationSource> source(PhoneLocationSource::create(nullptr));
    QVERIFY(source);
    QCOMPARE(source->authorizationStatus(), PhoneLocationSource::NotDetermined);
    source->requestAlwaysAuthorization();
    source->requestWhenInUseAuthorization();
    source->startUpdatingLocation();
    QCOMPARE(source->isUpdatingLocation(), source->locationServicesEnabled());
    source->stopUpdatingLocation();
    QVERIFY(!source->isUpdatingLocation());
}

QUONDA_TEST(TestPhoneLocationSource)
#include "tst_PhoneLocationSource.moc"
