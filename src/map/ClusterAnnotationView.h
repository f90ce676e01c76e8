#pragma once

#include "platform/ui/MapAnnotationView.h"

class QLabel;

// The round marker of a cluster with its number of vehicles; it grows with
// the number, slowly, up to a diameter of 44 points.
class ClusterAnnotationView : public MapAnnotationView
{
    Q_OBJECT
public:
    ClusterAnnotationView(MapAnnotationPtr annotation, const QString &reuseIdentifier, QWidget *parent = nullptr);

    quint64 count() const { return m_count; }
    void setCount(quint64 count);
    QLabel *countLabel() const { return m_countLabel; }
    QLabel *imageView() const { return m_imageView; }

    // The diameter for a number of vehicles: 44 / (1 + e^(-0.3 n^0.4)), rounded.
    static float diameterForCount(quint64 count);

private:
    void setupLabel();
    void fitLabelFont();

    quint64 m_count = 0;
    QLabel *m_imageView;
    QLabel *m_countLabel = nullptr;
};
