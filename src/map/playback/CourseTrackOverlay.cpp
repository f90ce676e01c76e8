/*
 * Keeps what the player has drawn of a track as compact step ranges and a list of marker steps
 * over a shared track, and paints them. Lines are stored as runs of steps that extend when a new
 * line starts where the last one ended; markers are step numbers looked up in the track's line
 * points. The renderer draws each run through the track's simplified polyline. It then thins the
 * markers to one per small screen cell, newest first, using turned images cached per 5 degrees.
 */
#include "map/playback/CourseTrackOverlay.h"

#include "map/SimplifiedPolyline.h"
#include "platform/ui/Images.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <vector>

CourseTrackOverlay::CourseTrackOverlay(std::shared_ptr<const CourseTrack> track)
    : m_track(track ? std::move(track) : std::make_shared<CourseTrack>())
{ }

MapRect CourseTrackOverlay::boundingMapRect() const
{
    return m_track->boundingMapRect();
}

void CourseTrackOverlay::addLine(int fromStep, int toStep)
{
    ++m_lineCount;
    if (!m_runs.isEmpty() && m_runs.last().last == fromStep && toStep >= fromStep) {
        m_runs.last().last = toStep;
        return;
    }
    m_runs.append({ fromStep, toStep });
}

void CourseTrackOverlay::addTraceMarker(int step)
{
    m_traceMarkers.append(step);
}

void CourseTrackOverlay::clear()
{
    m_runs.clear();
    m_lineCount = 0;
    m_traceMarkers.clear();
}

int CourseTrackOverlay::traceMarkerAt(const MapViewport &viewport, const QPointF &point, double radius) const
{
    int found = -1;
    // Starting at radius squared admits only markers strictly inside the radius, and comparing
    // squares needs no square root.
    double best = radius * radius;
    // The latest marker lies on top: it wins a tie.
    for (qsizetype k = m_traceMarkers.size() - 1; k >= 0; --k) {
        const int step = m_traceMarkers.at(k);
        const int linePoint = m_track->linePointOfStep(step);
        // A step with no line point has no position on screen.
        if (linePoint < 0)
            continue;
        const QPointF p = viewport.toWidget(m_track->line().points().at(linePoint));
        const double dx = p.x() - point.x();
        const double dy = p.y() - point.y();
        const double d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            found = step;
        }
    }
    return found;
}

CourseTrackRenderer::CourseTrackRenderer(std::shared_ptr<CourseTrackOverlay> overlay)
    : MapOverlayRenderer(std::move(overlay))
    , m_marker(Images::pixmap(QStringLiteral("location_marker.png")))
{ }

void CourseTrackRenderer::draw(QPainter &painter, const MapViewport &viewport) const
{
    const auto overlay = std::static_pointer_cast<CourseTrackOverlay>(this->overlay());
    // Cleared before the null check so the stats never describe an earlier paint.
    m_stats = {};
    if (!overlay)
        return;
    drawLines(painter, viewport, *overlay);
    drawMarkers(painter, viewport, *overlay);
}

void CourseTrackRenderer::drawLines(QPainter &painter, const MapViewport &viewport,
                                    const CourseTrackOverlay &overlay) const
{
    const CourseTrack &track = overlay.track();
    if (overlay.runs().isEmpty() || m_lineWidth <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_strokeColor, m_lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const CourseTrackOverlay::Run &r : overlay.runs())
        m_stats.linePoints += SimplifiedPolyline::draw(painter, viewport, track.line(), track.linePointOfStep(r.first),
                                                       track.linePointOfStep(r.last), m_lineWidth);
    painter.restore();
}

const QPixmap &CourseTrackRenderer::turnedMarker(int direction) const
{
    // Rounds to the nearest 5 degrees for any sign: -7 becomes 353, then (353 + 2) / 5 = 71, which
    // is 355°; 358 gives 72, which wraps to bucket 0.
    const int bucket = ((direction % 360 + 360) % 360 + turnStep / 2) / turnStep % (360 / turnStep);
    if (m_turned.isEmpty())
        m_turned.resize(360 / turnStep);
    QPixmap &image = m_turned[bucket];
    if (image.isNull()) {
        // Bucket 0 reuses the unturned pixmap; the others are turned once and then cached.
        if (bucket == 0) {
            image = m_marker;
        } else {
            QTransform turn;
            turn.rotate(bucket * turnStep);
            image = m_marker.transformed(turn, Qt::SmoothTransformation);
        }
    }
    return image;
}

void CourseTrackRenderer::drawMarkers(QPainter &painter, const MapViewport &viewport,
                                      const CourseTrackOverlay &overlay) const
{
    const QList<int> &markers = overlay.traceMarkers();
    if (markers.isEmpty() || m_marker.isNull())
        return;
    const CourseTrack &track = overlay.track();
    const QList<MapPoint> &points = track.line().points();
    const QSizeF size = m_marker.deviceIndependentSize();
    const double reach = std::max(size.width(), size.height());
    // The area reaches one marker size past each edge, so markers partly in view still draw.
    // Example: a 300 × 200 view with a 20-point marker gives 340 × 240, which is 57 columns and 41
    // rows of 6-point cells.
    const QRectF area = QRectF(QPointF(0, 0), viewport.size).adjusted(-reach, -reach, reach, reach);
    const int columns = int(area.width()) / markerCell + 1;
    const int rows = int(area.height()) / markerCell + 1;
    std::vector<bool> taken(size_t(columns) * size_t(rows), false);
    // The latest markers lie on top: walk back from them and keep one per cell.
    QList<QPair<QPointF, int>> shown;
    for (qsizetype k = markers.size() - 1; k >= 0; --k) {
        const int linePoint = track.linePointOfStep(markers.at(k));
        if (linePoint < 0)
            continue;
        const QPointF p = viewport.toWidget(points.at(linePoint));
        if (!area.contains(p))
            continue;
        const int column = int((p.x() - area.left()) / markerCell);
        const int row = int((p.y() - area.top()) / markerCell);
        const size_t cell = size_t(row) * size_t(columns) + size_t(column);
        // A cell already taken by a newer marker hides this one.
        if (column < 0 || row < 0 || column >= columns || row >= rows || taken[cell])
            continue;
        taken[cell] = true;
        shown.append({ p, track.at(markers.at(k)).direction });
    }
    // Turned images are made once per 5 degrees: turning each marker as it
    // is painted costs more than the rest of the paint.
    for (qsizetype k = shown.size() - 1; k >= 0; --k) {
        const QPixmap &image = turnedMarker(shown.at(k).second);
        const QSizeF turned = image.deviceIndependentSize();
        painter.drawPixmap(shown.at(k).first - QPointF(turned.width() / 2, turned.height() / 2), image);
    }
    m_stats.markers = int(shown.size());
}
