/*
 * Keeps one registered maker per tab tag 1 to 6 in a function-local array, indexed by tag minus 1.
 * make calls the tab's maker and falls back to a placeholder screen when there is no maker or the
 * maker returns null. className and title give the name and text that placeholder uses; the title
 * is looked up in the tab bar's vehicle items.
 */
#include "session/vehicle/TabScreenFactory.h"

#include "platform/ui/Screen.h"
#include "platform/ui/SystemFont.h"
#include "platform/ui/TabBar.h"

#include <QLabel>
#include <QVBoxLayout>

#include <array>

namespace {
std::array<TabScreenFactory::Maker, TabScreenFactory::lastTag> &makers()
{
    // A function-local static is built on first use, so registration at start-up does not depend
    // on the order in which static objects are constructed.
    static std::array<TabScreenFactory::Maker, TabScreenFactory::lastTag> registered;
    return registered;
}

bool isTab(int tag)
{
    return tag >= TabScreenFactory::firstTag && tag <= TabScreenFactory::lastTag;
}

// Holds a tab's place until its own screen is registered: the tab's class
// name and title, and the title in the middle of its view.
Screen *placeholder(int tag)
{
    // The screen has no parent, so the caller of make takes ownership of it.
    auto *screen = new Screen;
    screen->setObjectName(TabScreenFactory::className(tag));
    screen->setTitle(TabScreenFactory::title(tag));
    screen->setAutoFillBackground(true);
    QPalette palette = screen->palette();
    palette.setColor(QPalette::Window, QColor(0xEF, 0xF4, 0xF9));
    screen->setPalette(palette);
    auto *label = new QLabel(screen->title(), screen);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(SystemFont::ofSize(18));
    auto *layout = new QVBoxLayout(screen);
    layout->addWidget(label);
    return screen;
}
} // namespace

void TabScreenFactory::setMaker(int tag, Maker maker)
{
    if (isTab(tag))
        makers()[size_t(tag - firstTag)] = std::move(maker);
}

bool TabScreenFactory::hasMaker(int tag)
{
    return isTab(tag) && makers()[size_t(tag - firstTag)];
}

Screen *TabScreenFactory::make(int tag, VehicleTabHost &host)
{
    if (!isTab(tag))
        return nullptr;
    // An empty std::function converts to false, so an unregistered or cleared tag goes straight to
    // the placeholder.
    if (const Maker &maker = makers()[size_t(tag - firstTag)]) {
        if (Screen *screen = maker(host))
            return screen;
    }
    return placeholder(tag);
}

QString TabScreenFactory::className(int tag)
{
    static const char *const names[] = { "VEMRealTimePositionView", "VEMCoursePlaybackView",    "VEMVehicleStatusView",
                                         "VEMRemoteOperation",      "VEMStatisticsManagerView", "VEMMoreView" };
    return isTab(tag) ? QLatin1String(names[tag - firstTag]) : QString();
}

QString TabScreenFactory::title(int tag)
{
    if (!isTab(tag))
        return QString();
    for (const TabBar::Item &item : TabBar::vehicleItems()) {
        // A tag with no matching tab bar item gets an empty title.
        if (item.tag == tag)
            return item.title;
    }
    return QString();
}
