#pragma once

#include "platform/ui/MapAnnotationView.h"

class QTextEdit;

// The marker for any point that is neither a vehicle position nor a route
// step: the image the screen gives it.
class customAnoView : public MapAnnotationView
{
    Q_OBJECT
public:
    customAnoView(MapAnnotationPtr annotation, const QString &reuseIdentifier, QWidget *parent = nullptr);
    explicit customAnoView(const QRect &frame, QWidget *parent = nullptr);

    QTextEdit *txtView() const { return m_txtView; }
    void setTxtView(QTextEdit *view) { m_txtView = view; }

private:
    QTextEdit *m_txtView = nullptr;
};
