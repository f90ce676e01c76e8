#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What a core operation wants shown to the user. Core code has no widgets, so
// it hands the alert to this sink; the application connects the sink to the
// alert presenter at start-up.
struct AlertRequest
{
    QString title;
    QString message;
    QStringList buttons;
    // Called with the index of the pressed button; may be empty.
    std::function<void(int)> onButton;
};

namespace AlertSink {
using Presenter = std::function<void(const AlertRequest &)>;
// Replaces the presenter (an empty one drops alerts). Called on the main thread.
void setPresenter(Presenter presenter);
// Callable from any thread: posts the alert to the main thread and returns at once.
void show(AlertRequest request);
} // namespace AlertSink
