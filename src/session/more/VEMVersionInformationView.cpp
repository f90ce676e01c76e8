/*
 * Shows a text file in a read-only, scrolling text view inside a rounded frame inset 15 points
 * from each edge of the screen. viewDidLoad builds the frame, the text view and the back button,
 * and fills the view once from readText. resizeEvent keeps the frame's inset as the screen changes
 * size, and onBack pops the screen off its navigation controller.
 */
#include "session/more/VEMVersionInformationView.h"

#include "common/BackButton.h"
#include "common/ColorExtension.h"
#include "common/GroupedCard.h"
#include "common/NavigaTitleView.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SystemFont.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace {
// With a 320 by 480 screen, the frame is placed at (15, 15) and is 290 by 450.
constexpr int frameMargin = 15;

// The frame around the text: rounded corners of radius 8, a 1-point border,
// its content clipped to the rounded shape.
class RoundedFrame : public QWidget
{
public:
    explicit RoundedFrame(QWidget *parent)
        : QWidget(parent)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        GroupedCard::paint(painter, rect(), ColorExtension::colorWithRGBHex(0x7BB5D7));
    }

    void resizeEvent(QResizeEvent *) override
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        // The mask also clips the frame's children, so the text view cannot draw over the rounded
        // corners. It is rebuilt on each resize because its shape depends on the size.
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};
} // namespace

VEMVersionInformationView::VEMVersionInformationView(const QString &path, QWidget *parent)
    : Screen(parent)
    , m_path(path)
{
    setObjectName(QStringLiteral("VEMVersionInformationView"));
    navigationItem()->setTitleView(NavigaTitleView::navigaTitleView());
}

std::optional<QString> VEMVersionInformationView::readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // A present but empty file decodes to an empty string, not to an absent value. Any invalid
    // UTF-8 makes the whole text absent.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

void VEMVersionInformationView::viewDidLoad()
{
    m_subView = new RoundedFrame(this);
    m_versionTextView = new QPlainTextEdit(m_subView);
    m_versionTextView->setReadOnly(true);
    m_versionTextView->setFrameShape(QFrame::NoFrame);
    m_versionTextView->setFont(SystemFont::ofSize(15));
    m_versionTextView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both the viewport and the widget are made transparent so the card painted by the frame shows
    // behind the text.
    m_versionTextView->viewport()->setAutoFillBackground(false);
    m_versionTextView->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // A missing or undecodable file leaves the view blank instead of failing.
    m_versionTextView->setPlainText(readText(m_path).value_or(QString()));
    auto *layout = new QVBoxLayout(m_subView);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_versionTextView);

    navigationItem()->setLeftBarButton(BackButton::make([this] { onBack(); }));
    // Places the frame at once, since the screen may already have its size and no resize event
    // would follow.
    resizeEvent(nullptr);
}

void VEMVersionInformationView::onBack()
{
    if (NavigationController *navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void VEMVersionInformationView::resizeEvent(QResizeEvent *)
{
    // The guard is needed because a resize can arrive before viewDidLoad has built the frame.
    if (m_subView)
        m_subView->setGeometry(rect().adjusted(frameMargin, frameMargin, -frameMargin, -frameMargin));
}
