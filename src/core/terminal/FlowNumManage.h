#pragma once

#include <QMutex>
#include <QStringList>

#include <atomic>

// What the receive side needs to recognise the answer to the last command:
// the flow number of the last command that awaits a reply, and the last
// question with its answers. Both keep their values until overwritten.
// Thread-safe: the alarm-binding frames are built on a worker thread.
class FlowNumManage
{
public:
    static FlowNumManage &sharedInstance();

    quint16 messgesFlowNum() const { return m_messgesFlowNum.load(); }
    void setMessgesFlowNum(quint16 flowNum) { m_messgesFlowNum.store(flowNum); }

    // Element 0 is the question as it was passed to the builder; element i is
    // answer i, untrimmed, so the answer ID of a reply indexes the list. Empty
    // until the first question is built.
    QStringList AskRequestContent() const;
    void setAskRequestContent(const QStringList &content);

    // Back to the state at start (tests only).
    void reset();

private:
    FlowNumManage() = default;

    std::atomic<quint16> m_messgesFlowNum { 0 };
    mutable QMutex m_mutex;
    QStringList m_askRequestContent;
};
