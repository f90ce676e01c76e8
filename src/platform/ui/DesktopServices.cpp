/*
 * Installs backends for three platform services. The haptics backend holds the window through a
 * QPointer, so once the window is destroyed it only beeps.
 */
#include "platform/ui/DesktopServices.h"

#include "platform/Haptics.h"
#include "platform/IdleInhibitor.h"
#include "platform/SystemOpener.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QWidget>

void DesktopServices::install(QWidget *window)
{
    QPointer<QWidget> guard(window);
    Haptics::setBackend([guard] {
        QApplication::beep();
        if (guard)
            QApplication::alert(guard);
    });
    SystemOpener::setBackend([](const QUrl &url) { return QDesktopServices::openUrl(url); });
    IdleInhibitor::setBackend(IdleInhibitor::screenSaverBackend());
}
