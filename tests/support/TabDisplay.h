#pragma once

// Header only: the test areas that include it link the application's libraries;
// the support library itself does not.

#include "platform/ui/Screen.h"

#include <QEvent>
#include <QObject>
#include <QPointer>

// Plays the vehicle screen's part for a tab screen tested on its own: as the
// vehicle screen runs a tab's appearance steps when it shows and leaves the
// tab, showing the tab here runs its about-to-appear and appeared steps, and
// hiding it its about-to-disappear and disappeared steps, once per display.
class TabDisplay : public QObject
{
public:
    explicit TabDisplay(Screen *tab)
        : QObject(tab)
        , m_tab(tab)
    {
        tab->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_tab || event->spontaneous())
            return false;
        if (event->type() == QEvent::Show && !m_onDisplay) {
            m_onDisplay = true;
            m_tab->loadViewIfNeeded();
            m_tab->viewWillAppear(false);
            if (m_tab)
                m_tab->viewDidAppear(false);
        } else if (event->type() == QEvent::Hide && m_onDisplay) {
            m_onDisplay = false;
            m_tab->viewWillDisappear(false);
            if (m_tab)
                m_tab->viewDidDisappear(false);
        }
        return false;
    }

private:
    QPointer<Screen> m_tab;
    bool m_onDisplay = false;
};
