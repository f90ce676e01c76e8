#pragma once

#include <QString>

class PlaceSearchDelegate;

// The place-search object of a map screen: made with the map service key and
// given the screen as delegate. No search is ever sent.
class PlaceSearch
{
public:
    explicit PlaceSearch(const QString &searchKey);

    QString searchKey() const { return m_searchKey; }
    PlaceSearchDelegate *delegate() const { return m_delegate; }
    void setDelegate(PlaceSearchDelegate *delegate) { m_delegate = delegate; }

private:
    QString m_searchKey;
    PlaceSearchDelegate *m_delegate = nullptr;
};
