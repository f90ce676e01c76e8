/*
 * Backs a lazily created singleton. The flow number is an atomic needing no lock, while the
 * question list is copied in and out under the mutex.
 */
#include "core/terminal/FlowNumManage.h"

#include <QMutexLocker>

FlowNumManage &FlowNumManage::sharedInstance()
{
    static FlowNumManage instance;
    return instance;
}

QStringList FlowNumManage::AskRequestContent() const
{
    QMutexLocker lock(&m_mutex);
    return m_askRequestContent;
}

void FlowNumManage::setAskRequestContent(const QStringList &content)
{
    QMutexLocker lock(&m_mutex);
    m_askRequestContent = content;
}

void FlowNumManage::reset()
{
    // The atomic is stored without the lock; the list is cleared through the locking setter.
    m_messgesFlowNum.store(0);
    setAskRequestContent({});
}
