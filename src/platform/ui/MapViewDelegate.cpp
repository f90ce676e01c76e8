/*
 * Default answers for every delegate call: no annotation view, so the map falls back to its
 * default pin; no overlay renderer, so the overlay is kept but not drawn; and empty notifications,
 * so a screen overrides only what it needs.
 */
#include "platform/ui/MapViewDelegate.h"

MapViewDelegate::~MapViewDelegate() = default;

MapAnnotationView *MapViewDelegate::viewForAnnotation(MapView *, const MapAnnotationPtr &)
{
    return nullptr;
}

MapOverlayRendererPtr MapViewDelegate::rendererForOverlay(MapView *, const MapOverlayPtr &)
{
    return nullptr;
}

void MapViewDelegate::didAddAnnotationViews(MapView *, const QList<MapAnnotationView *> &) { }

void MapViewDelegate::didSelectAnnotationView(MapView *, MapAnnotationView *) { }

void MapViewDelegate::didDeselectAnnotationView(MapView *, MapAnnotationView *) { }

void MapViewDelegate::regionWillChangeAnimated(MapView *, bool) { }

void MapViewDelegate::regionDidChangeAnimated(MapView *, bool) { }
