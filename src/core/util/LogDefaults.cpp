/*
 * Release builds switch off debug output of every quonda category; debug builds change nothing.
 */
#include "core/util/LogDefaults.h"

#include <QLoggingCategory>

void LogDefaults::apply()
{
#ifdef NDEBUG
    QLoggingCategory::setFilterRules(QStringLiteral("quonda.*.debug=false"));
#endif
}
