#pragma once

#include <QString>

// One-line alerts with the single button "确定".
namespace AlertExtension {
// Titled "温馨提示".
void alertMessage(const QString &message);
// Titled "温馨提示".
void alertPrompt(const QString &message);
// Titled "警告".
void alertWarning(const QString &message);
// Titled "错误".
void alertError(const QString &message);
} // namespace AlertExtension
