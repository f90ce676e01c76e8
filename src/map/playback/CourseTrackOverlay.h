#pragma once

#include "map/playback/CourseTrack.h"
#include "platform/ui/MapOverlay.h"
#include "platform/ui/MapOverlayRenderer.h"

#include <QColor>
#include <QList>
#include <QPixmap>

#include <memory>

// What the player has drawn of a track, kept as one overlay: the lines from
// step to step and the markers of the earlier positions. A long track has a
// hundred thousand of them; as one overlay they cost nothing until painted,
// and painting takes only what is in view, the lines thinned to the zoom
// level and the markers to one per few screen points.
class CourseTrackOverlay : public MapOverlay
{
public:
    // A stretch of line through the drawn steps first .. last (every
    // drawable step between them is a point of it).
    struct Run
    {
        int first = 0;
        int last = 0;
    };

    explicit CourseTrackOverlay(std::shared_ptr<const CourseTrack> track);

    MapRect boundingMapRect() const override;

    const CourseTrack &track() const { return *m_track; }
    // A line between two drawn steps: continues the last stretch when it
    // starts where that one ends.
    void addLine(int fromStep, int toStep);
    // An earlier position's marker at a step.
    void addTraceMarker(int step);
    void clear();

    const QList<Run> &runs() const { return m_runs; }
    int lineCount() const { return m_lineCount; }
    const QList<int> &traceMarkers() const { return m_traceMarkers; }

    // The trace marker nearest to a widget point within a radius (screen
    // points), or -1.
    int traceMarkerAt(const MapViewport &viewport, const QPointF &point, double radius) const;

private:
    std::shared_ptr<const CourseTrack> m_track;
    QList<Run> m_runs;
    int m_lineCount = 0;
    QList<int> m_traceMarkers;
};

class CourseTrackRenderer : public MapOverlayRenderer
{
public:
    // Markers closer than this (screen points) share one place.
    static constexpr int markerCell = 6;

    explicit CourseTrackRenderer(std::shared_ptr<CourseTrackOverlay> overlay);

    void setLineWidth(double width) { m_lineWidth = width; }
    void setStrokeColor(const QColor &color) { m_strokeColor = color; }

    void draw(QPainter &painter, const MapViewport &viewport) const override;

    // The figures of the last paint (tests, the benchmark).
    struct Stats
    {
        int linePoints = 0;
        int markers = 0;
    };
    Stats lastStats() const { return m_stats; }

private:
    void drawLines(QPainter &painter, const MapViewport &viewport, const CourseTrackOverlay &overlay) const;
    void drawMarkers(QPainter &painter, const MapViewport &viewport, const CourseTrackOverlay &overlay) const;

    static constexpr int turnStep = 5;
    const QPixmap &turnedMarker(int direction) const;

    double m_lineWidth = 2;
    QColor m_strokeColor = QColor(0, 0, 255);
    QPixmap m_marker;
    mutable QList<QPixmap> m_turned;
    mutable Stats m_stats;
};
