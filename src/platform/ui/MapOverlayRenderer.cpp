/*
 * Stores the overlay a renderer draws; subclasses supply draw().
 */
#include "platform/ui/MapOverlayRenderer.h"

MapOverlayRenderer::MapOverlayRenderer(MapOverlayPtr overlay)
    : m_overlay(std::move(overlay))
{ }

MapOverlayRenderer::~MapOverlayRenderer() = default;
