#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

// A scroll bar as a user meets it: where its thumb shows, and the mouse on it.
namespace ScrollBarProbe {

// Where the thumb shows to the eye: along the middle of the track (the square
// arrow buttons at both ends left out), the longest run of the darker of the
// two shades the track is drawn in. One-pixel edges are smoothed away first,
// so a light thumb with dark edges on a darker track shows as the track around
// it, as a user sees it. Top and bottom (inclusive) in the bar's coordinates;
// absent when the track shows no contrast at all.
inline std::optional<std::pair<int, int>> drawnThumb(QScrollBar *bar)
{
    const QImage shot = bar->grab().toImage();
    const bool vertical = bar->orientation() == Qt::Vertical;
    const int across = vertical ? shot.width() : shot.height();
    const int along = vertical ? shot.height() : shot.width();
    const int first = across;
    const int last = along - across;
    if (last - first < 8)
        return std::nullopt;
    std::vector<int> shade;
    for (int i = first; i < last; ++i) {
        const QColor c = vertical ? shot.pixelColor(across / 2, i) : shot.pixelColor(i, across / 2);
        shade.push_back(qGray(c.rgb()));
    }
    std::vector<int> smooth(shade.size());
    for (size_t i = 0; i < shade.size(); ++i) {
        std::vector<int> window;
        for (int d = -2; d <= 2; ++d) {
            const long j = long(i) + d;
            if (j >= 0 && j < long(shade.size()))
                window.push_back(shade[size_t(j)]);
        }
        std::nth_element(window.begin(), window.begin() + long(window.size() / 2), window.end());
        smooth[i] = window[window.size() / 2];
    }
    const auto [low, high] = std::minmax_element(smooth.begin(), smooth.end());
    if (*high - *low < 16)
        return std::nullopt;
    const int threshold = (*low + *high) / 2;
    std::pair<int, int> best { -1, -2 };
    int start = -1;
    for (size_t i = 0; i <= smooth.size(); ++i) {
        const bool dark = i < smooth.size() && smooth[i] < threshold;
        if (dark && start < 0)
            start = int(i);
        if (!dark && start >= 0) {
            if (int(i) - 1 - start > best.second - best.first)
                best = { start, int(i) - 1 };
            start = -1;
        }
    }
    if (best.first < 0)
        return std::nullopt;
    return std::pair<int, int>(best.first + first, best.second + first);
}

// The stretch of the bar between its arrow buttons.
inline std::pair<int, int> track(QScrollBar *bar)
{
    const bool vertical = bar->orientation() == Qt::Vertical;
    const int across = vertical ? bar->width() : bar->height();
    const int along = vertical ? bar->height() : bar->width();
    return { across, along - across - 1 };
}

// Presses on the bar at a point, drags it by dy in steps and lets go, as the
// bar's window routes the mouse.
inline void drag(QScrollBar *bar, QPoint from, int dy)
{
    QWidget *top = bar->window();
    QWindow *window = top->windowHandle();
    const QPoint start = bar->mapTo(top, from);
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(window, start + QPoint(0, dy * step / 4));
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(0, dy));
}

// Drags the thumb where it shows, from its middle.
inline void dragThumb(QScrollBar *bar, const std::pair<int, int> &thumb, int dy)
{
    drag(bar, QPoint(bar->width() / 2, (thumb.first + thumb.second) / 2), dy);
}

// Turns the mouse wheel over a widget by whole notches (negative: towards the user).
inline void turnWheel(QWidget *widget, int notches)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &wheel);
}

} // namespace ScrollBarProbe
