#pragma once

#include "platform/ui/MapAnnotationView.h"

// A marker class with nothing of its own.
class CustomCarAnnoView : public MapAnnotationView
{
    Q_OBJECT
public:
    using MapAnnotationView::MapAnnotationView;
};
