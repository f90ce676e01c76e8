/*
 * The runtime application version wins, and the compile-time QUONDA_VERSION applies only when none
 * was set.
 */
#include "common/SoftwareUtility.h"

#include <QCoreApplication>

QString SoftwareUtility::version()
{
    const QString set = QCoreApplication::applicationVersion();
    return set.isEmpty() ? QStringLiteral(QUONDA_VERSION) : set;
}

QString SoftwareUtility::build()
{
    return QStringLiteral(QUONDA_BUILD);
}
