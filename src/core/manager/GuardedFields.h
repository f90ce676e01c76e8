#pragma once

#include <QMutex>

#include <utility>

// The fields of a shared state object behind one mutex: each read returns a
// copy, each write replaces a whole field, so the main thread and workers can
// use the object at once. Never held while calling out.
template<typename Fields> class GuardedFields
{
public:
    template<typename T> T get(T Fields::*member) const
    {
        QMutexLocker lock(&m_mutex);
        return m_fields.*member;
    }

    template<typename T, typename V> void set(T Fields::*member, V &&value)
    {
        QMutexLocker lock(&m_mutex);
        m_fields.*member = std::forward<V>(value);
    }

    void reset()
    {
        QMutexLocker lock(&m_mutex);
        m_fields = Fields {};
    }

private:
    mutable QMutex m_mutex;
    Fields m_fields;
};
