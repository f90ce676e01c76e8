#include "platform/Background.h"

QThreadPool &Background::pool()
{
    static QThreadPool workers;
    return workers;
}
