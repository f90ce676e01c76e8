/*
 * Checks SearchBar's signals and its cancel button. Focus and typing by the user are reported,
 * text set from code is not, and showing the cancel button narrows the text field. The field
 * returns to its full width once the button is hidden again.
 */
#include "platform/ui/ImageButton.h"
#include "platform/ui/SearchBar.h"

#include "TestRegistry.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

class TestSearchBar : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reportsWhatTheUserDoes();
    void cancelButtonShowsOnRequest();
};

void TestSearchBar::reportsWhatTheUserDoes()
{
    QWidget window;
    window.resize(320, 100);
    auto *bar = new SearchBar(&window);
    bar->setGeometry(0, 31, 320, 44);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy began(bar, &SearchBar::textDidBeginEditing);
    QSignalSpy changed(bar, &SearchBar::textDidChange);

    // Showing the window does not start editing.
    QVERIFY(!bar->textField()->hasFocus());
    QCOMPARE(began.size(), 0);
    QTest::mouseClick(bar->textField(), Qt::LeftButton);
    // The click focuses the field, and the beginning of editing is reported exactly once.
    QCOMPARE(began.size(), 1);
    QTest::keyClicks(bar->textField(), QStringLiteral("a1"));
    // There is one textDidChange per typed character, so two for "a1", and the last one carries
    // the whole text.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.last().first().toString(), QStringLiteral("a1"));
    // Texts set by the code are not reported.
    bar->setText(QString());
    QCOMPARE(changed.size(), 2);
    QVERIFY(bar->text().isEmpty());
    bar->resignFirstResponder();
    QVERIFY(!bar->textField()->hasFocus());
}

void TestSearchBar::cancelButtonShowsOnRequest()
{
    SearchBar bar;
    bar.resize(320, 44);
    bar.show();
    QSignalSpy cancelled(&bar, &SearchBar::cancelButtonClicked);
    QVERIFY(!bar.cancelButton()->isVisible());
    // The width is measured before the button shows, so it can be compared after the button is
    // hidden again.
    const int fullWidth = bar.textField()->width();
    bar.setShowsCancelButton(true);
    QVERIFY(bar.cancelButton()->isVisible());
    QVERIFY(bar.textField()->width() < fullWidth);
    bar.cancelButton()->click();
    QCOMPARE(cancelled.size(), 1);
    bar.setShowsCancelButton(false);
    QVERIFY(!bar.cancelButton()->isVisible());
    QCOMPARE(bar.textField()->width(), fullWidth);
}

QUONDA_TEST(TestSearchBar)
#include "tst_SearchBar.moc"
