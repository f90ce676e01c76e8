/*
 * Checks that a view registered under a nib name is returned only when the object its factory
 * makes is of the asked class or derives from it. Otherwise, and for unknown names, the result is
 * null. init registers three factories before each test, and cleanup registers empty ones under
 * the same names so no registration carries into the next test. The typed template form follows
 * the same class rule. Registering an empty factory removes the name, as hasNib shows.
 */
#include "common/BundleExtension.h"

#include "TestRegistry.h"

#include <QLabel>
#include <QTest>

// Two widget classes with their own meta-objects, so the class check can tell a base from its
// subclass by name.
class BaseCell : public QWidget
{
    Q_OBJECT
};

class DerivedCell : public BaseCell
{
    Q_OBJECT
};

class TestBundleExtension : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void viewByNibAndClass_data();
    void viewByNibAndClass();
    void typedForm();
};

void TestBundleExtension::init()
{
    BundleExtension::registerNib(QStringLiteral("BaseCell"), [] { return new BaseCell; });
    BundleExtension::registerNib(QStringLiteral("DerivedCell"), [] { return new DerivedCell; });
    BundleExtension::registerNib(QStringLiteral("LabelCell"), [] { return new QLabel; });
}

void TestBundleExtension::cleanup()
{
    // An empty factory unregisters the name, which typedForm confirms through hasNib.
    for (const char *name : { "BaseCell", "DerivedCell", "LabelCell" })
        BundleExtension::registerNib(QString::fromLatin1(name), {});
}

void TestBundleExtension::viewByNibAndClass_data()
{
    QTest::addColumn<QString>("nib");
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QByteArray>("madeClass"); // empty: absent
    QTest::newRow("known, same class") << "BaseCell" << QByteArray("BaseCell") << QByteArray("BaseCell");
    QTest::newRow("subclass answers for its base")
        << "DerivedCell" << QByteArray("BaseCell") << QByteArray("DerivedCell");
    QTest::newRow("base is not the subclass") << "BaseCell" << QByteArray("DerivedCell") << QByteArray();
    QTest::newRow("other class") << "LabelCell" << QByteArray("BaseCell") << QByteArray();
    QTest::newRow("unknown file") << "NoSuchCell" << QByteArray("QWidget") << QByteArray();
}

void TestBundleExtension::viewByNibAndClass()
{
    QFETCH(QString, nib);
    QFETCH(QByteArray, className);
    QFETCH(QByteArray, madeClass);
    std::unique_ptr<QWidget> view(BundleExtension::viewFromNibName(nib, className.constData()));
    // A class mismatch or an unknown name must give no view at all, not a view of some other
    // class.
    if (madeClass.isEmpty()) {
        QVERIFY(!view);
        return;
    }
    QVERIFY(view);
    // Comparing the made class proves that the DerivedCell factory ran in the subclass row, even
    // though BaseCell was the class asked for.
    QCOMPARE(QByteArray(view->metaObject()->className()), madeClass);
}

void TestBundleExtension::typedForm()
{
    std::unique_ptr<BaseCell> derived(BundleExtension::viewFromNibName<BaseCell>(QStringLiteral("DerivedCell")));
    QVERIFY(dynamic_cast<DerivedCell *>(derived.get()));
    QVERIFY(!BundleExtension::viewFromNibName<DerivedCell>(QStringLiteral("BaseCell")));
    QVERIFY(!BundleExtension::viewFromNibName<QLabel>(QStringLiteral("NoSuchCell")));
    QVERIFY(BundleExtension::hasNib(QStringLiteral("LabelCell")));
    BundleExtension::registerNib(QStringLiteral("LabelCell"), {});
    QVERIFY(!BundleExtension::hasNib(QStringLiteral("LabelCell")));
}

QUONDA_TEST(TestBundleExtension)
#include "tst_BundleExtension.moc"
