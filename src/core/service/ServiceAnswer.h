#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The result shapes of the web-service operations, from the answer's result
// text (null when no answer came).
class ServiceAnswer
{
public:
    // A JSON array gives its first element, a JSON object itself; null
    // otherwise, and when that element is not an object.
    static std::optional<QJsonObject> firstRecord(const std::optional<QString> &text);
    // A JSON array with at least one element.
    static std::optional<QJsonArray> nonEmptyList(const std::optional<QString> &text);
    // A JSON array, also an empty one.
    static std::optional<QJsonArray> list(const std::optional<QString> &text);
    // A JSON object.
    static std::optional<QJsonObject> record(const std::optional<QString> &text);
    // The text itself.
    static std::optional<QString> text(const std::optional<QString> &text) { return text; }
    // True exactly when the text is "true".
    static bool trueFlag(const std::optional<QString> &text);
};
