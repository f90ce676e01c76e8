/*
 * Wraps MapAnnotationView with two constructors: one binds an annotation and reuse identifier, the
 * other takes only a frame and has no annotation.
 */
#include "map/customAnoView.h"

customAnoView::customAnoView(MapAnnotationPtr annotation, const QString &reuseIdentifier, QWidget *parent)
    : MapAnnotationView(std::move(annotation), reuseIdentifier, parent)
{ }

customAnoView::customAnoView(const QRect &frame, QWidget *parent)
    : MapAnnotationView(nullptr, QString(), parent)
{
    setGeometry(frame);
}
