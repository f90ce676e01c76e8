// Draws the track tab's control images into resources/images. Not part of the
// build; run it by hand after a change:
//   g++ -std=c++20 -fPIC playback_images.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/pi && /tmp/pi ../images
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {
const QColor blue(0x1f, 0x6f, 0xc5);

QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A round button: white disc with a blue ring, a symbol drawn by f.
template<typename F> QImage roundButton(F f)
{
    QImage image = canvas(30, 30);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(blue, 2));
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawEllipse(QRectF(1.5, 1.5, 27, 27));
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    f(p);
    return image;
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    roundButton([](QPainter &p) {
        QPainterPath t;
        t.moveTo(12, 9);
        t.lineTo(21, 15);
        t.lineTo(12, 21);
        t.closeSubpath();
        p.drawPath(t);
    }).save(dir + "/progress_start.png");
    roundButton([](QPainter &p) {
        p.drawRoundedRect(QRectF(10.5, 9, 3.5, 12), 1, 1);
        p.drawRoundedRect(QRectF(16, 9, 3.5, 12), 1, 1);
    }).save(dir + "/progress_pause.png");
    roundButton([](QPainter &p) {
        p.drawRoundedRect(QRectF(10, 10, 10, 10), 1.5, 1.5);
    }).save(dir + "/progress_stop.png");

    // The arrow under the information panel: a tab with a chevron pointing up.
    {
        QImage image = canvas(40, 30);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x99, 0xdd, 0xf7));
        QPainterPath tab;
        tab.moveTo(0, 0);
        tab.lineTo(40, 0);
        tab.lineTo(40, 18);
        tab.quadTo(40, 24, 34, 24);
        tab.lineTo(6, 24);
        tab.quadTo(0, 24, 0, 18);
        tab.closeSubpath();
        p.drawPath(tab);
        p.setPen(QPen(QColor(0xcc, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({ QPointF(13, 16), QPointF(20, 9), QPointF(27, 16) }));
        image.save(dir + "/new_up.png");
    }
    // The track panel's tab: a chevron pointing left on the panel's blue.
    {
        QImage image = canvas(25, 50);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x99, 0xdd, 0xf7));
        p.drawRoundedRect(QRectF(-8, 0, 33, 50), 8, 8);
        p.setPen(QPen(QColor(0xcc, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({ QPointF(15, 17), QPointF(9, 25), QPointF(15, 33) }));
        image.save(dir + "/new_left.png");
    }
    return 0;
}
