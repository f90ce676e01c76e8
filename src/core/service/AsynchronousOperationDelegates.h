#pragma once

#include <QJsonObject>

#include <optional>

// The listeners of AsynchronousOperation's four requests. A listener
// overrides the callbacks it wants; the others do nothing. The record is the
// first record of the answer (null when it has none).

class SingleCarLoginDelegate
{
public:
    virtual ~SingleCarLoginDelegate() = default;
    virtual void singleCarLoginDidSucceed(const std::optional<QJsonObject> &) { }
    virtual void singleCarLoginDidFail() { }
};

class GroupLoginDelegate
{
public:
    virtual ~GroupLoginDelegate() = default;
    virtual void groupLoginDidSucceed(const std::optional<QJsonObject> &) { }
    virtual void groupLoginDidFail() { }
};

class GetLastGpsDelegate
{
public:
    virtual ~GetLastGpsDelegate() = default;
    virtual void getLastGpsDidSucceed(const std::optional<QJsonObject> &) { }
    virtual void getLastGpsDidFail() { }
};

// Receives only the first position of the track.
class GetListGpsDelegate
{
public:
    virtual ~GetListGpsDelegate() = default;
    virtual void getListGpsDidSucceed(const std::optional<QJsonObject> &) { }
    virtual void getListGpsDidFail() { }
};
