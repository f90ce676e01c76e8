#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

// A web-service answer as the client hands it over: JSON text read into a dictionary.
inline QVariantMap jsonAnswer(const char *text)
{
    return QJsonDocument::fromJson(text).object().toVariantMap();
}
