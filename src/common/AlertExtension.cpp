/*
 * Each function shows its message through CommUtility::alert under a fixed title; alertMessage and
 * alertPrompt use the same title.
 */
#include "common/AlertExtension.h"

#include "common/CommUtility.h"

void AlertExtension::alertMessage(const QString &message)
{
    CommUtility::alert(QStringLiteral("温馨提示"), message);
}

void AlertExtension::alertPrompt(const QString &message)
{
    CommUtility::alert(QStringLiteral("温馨提示"), message);
}

void AlertExtension::alertWarning(const QString &message)
{
    CommUtility::alert(QStringLiteral("警告"), message);
}

void AlertExtension::alertError(const QString &message)
{
    CommUtility::alert(QStringLiteral("错误"), message);
}
