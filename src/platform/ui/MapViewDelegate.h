#pragma once

#include "platform/ui/MapAnnotation.h"
#include "platform/ui/MapOverlayRenderer.h"

#include <QList>

class MapView;
class MapAnnotationView;

// What a map asks of the screen that shows it. Every call comes on the main
// thread, synchronously from the map operation or event that causes it; a
// screen may change the map's annotations and overlays from within them.
class MapViewDelegate
{
public:
    virtual ~MapViewDelegate();

    // The view for an annotation: one from dequeueReusableAnnotationView, or a
    // new one (the map takes ownership). None gives the map's default pin.
    virtual MapAnnotationView *viewForAnnotation(MapView *mapView, const MapAnnotationPtr &annotation);
    // The renderer of an overlay, asked once when it is added. None: the
    // overlay is kept but not drawn.
    virtual MapOverlayRendererPtr rendererForOverlay(MapView *mapView, const MapOverlayPtr &overlay);
    virtual void didAddAnnotationViews(MapView *mapView, const QList<MapAnnotationView *> &views);
    virtual void didSelectAnnotationView(MapView *mapView, MapAnnotationView *view);
    virtual void didDeselectAnnotationView(MapView *mapView, MapAnnotationView *view);
    // Once at the start and once at the end of every change of the visible
    // region (a programmatic change, its animation, a drag, a zoom gesture).
    virtual void regionWillChangeAnimated(MapView *mapView, bool animated);
    virtual void regionDidChangeAnimated(MapView *mapView, bool animated);
};
