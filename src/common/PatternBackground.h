#pragma once

#include <QColor>

class QPainter;
class QRect;
class QScrollArea;
class QWidget;

// The tiled "info_bg.png" that the vehicle screens paint behind their
// content, and the light strip under their current-vehicle caption.
namespace PatternBackground {
// Tiles the pattern over area; a plain light colour stands in when the image
// is missing, so the screen is never left unpainted.
void paint(QPainter &painter, const QRect &area);
// The same with another colour standing in for the missing image.
void paint(QPainter &painter, const QRect &area, const QColor &fallback);
// The translucent strip that sets the caption apart from the pattern.
void paintCaptionStrip(QPainter &painter, const QRect &area);
// Makes area clear and without scroll bars, and returns a clear content
// widget for it, so that the pattern painted behind shows through the list;
// the caller fills the content and hands it to area.
QWidget *clearScrollContent(QScrollArea *area);
} // namespace PatternBackground
