/*
 * Holds only the key; the delegate starts out null.
 */
#include "map/PlaceSearch.h"

PlaceSearch::PlaceSearch(const QString &searchKey)
    : m_searchKey(searchKey)
{ }
