/*
 * Checks that the version information screen shows a file's text read-only, and only when the file
 * is readable UTF-8. The bundled resource loads, while a missing file, a non-UTF-8 file or a
 * folder leaves the view empty. initTestCase writes the invalid file once into a temporary folder
 * kept for the whole class, and turns animations off so that backReturns can push the screen and
 * tap back without waiting.
 */
#include "session/more/VEMVersionInformationView.h"

#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/TimedAnimation.h"

#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

class TestVEMVersionInformationView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void text_data();
    void text();
    void backReturns();

private:
    QTemporaryDir m_dir;
};

void TestVEMVersionInformationView::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QFile bad(m_dir.filePath(QStringLiteral("latin1.txt")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // The lone \xe9 bytes are not valid UTF-8, so this file must be refused.
    bad.write("Version \xe9t\xe9 1.0");
    bad.close();
    TimedAnimation::setEnabled(false);
}

void TestVEMVersionInformationView::text_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("empty");
    QTest::newRow("the resource") << QString::fromLatin1(VEMVersionInformationView::resourcePath) << false;
    QTest::newRow("missing") << m_dir.filePath(QStringLiteral("none.txt")) << true;
    QTest::newRow("not UTF-8") << m_dir.filePath(QStringLiteral("latin1.txt")) << true;
    QTest::newRow("a folder") << m_dir.path() << true;
}

void TestVEMVersionInformationView::text()
{
    QFETCH(QString, path);
    QFETCH(bool, empty);
    VEMVersionInformationView screen(path);
    screen.resize(320, 480);
    screen.loadViewIfNeeded();
    QPlainTextEdit *view = screen.versionTextView();
    QVERIFY(view->isReadOnly());
    QCOMPARE(view->toPlainText().isEmpty(), empty);
    if (!empty) {
        QFile resource(path);
        QVERIFY(resource.open(QIODevice::ReadOnly));
        // For the resource, the view holds exactly the file decoded as UTF-8, with nothing added
        // or cut.
        QCOMPARE(view->toPlainText(), QString::fromUtf8(resource.readAll()));
        QVERIFY(view->toPlainText().contains(QStringLiteral("版本")));
    }
}

void TestVEMVersionInformationView::backReturns()
{
    auto *root = new Screen;
    PhoneWindow window(root);
    window.show();
    auto *screen = new VEMVersionInformationView;
    window.navigationController()->pushViewController(screen, false);
    auto *back = qobject_cast<ImageButton *>(screen->navigationItem()->leftBarButton());
    QVERIFY(back);
    // The trailing spaces are part of the expected title, and the button has a fixed 88 x 40 size.
    QCOMPARE(back->title(), QStringLiteral("返回   "));
    QCOMPARE(back->size(), QSize(88, 40));
    QCOMPARE(renderWindow(&window, QStringLiteral("version.png")).size(), QSize(320, 568));
    back->click();
    QTRY_COMPARE(window.navigationController()->topViewController(), root);
}

QUONDA_TEST(TestVEMVersionInformationView)
#include "tst_VEMVersionInformationView.moc"
