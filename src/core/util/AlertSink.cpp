/*
 * Routes alerts from any thread to one process-wide presenter. show posts the request to the
 * application object's thread with a queued call. The presenter is looked up only when that call
 * runs, so one set before the call runs still receives the alert.
 */
#include "core/util/AlertSink.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>

Q_LOGGING_CATEGORY(lcAlertSink, "quonda.core.alerts")

namespace {
AlertSink::Presenter &presenter()
{
    // Created on first use; it is replaced and read on the main thread, where setPresenter and the
    // queued lambda run.
    static AlertSink::Presenter current;
    return current;
}
} // namespace

void AlertSink::setPresenter(Presenter p)
{
    presenter() = std::move(p);
}

void AlertSink::show(AlertRequest request)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is no event loop to post to, so the alert is only logged
    // and dropped.
    if (!app) {
        qCWarning(lcAlertSink) << "alert without an application:" << request.title;
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [request = std::move(request)] {
            if (presenter())
                presenter()(request);
            else
                qCInfo(lcAlertSink) << "alert not shown (no presenter):" << request.title;
        },
        Qt::QueuedConnection);
}
