/*
 * Turns the optional result text of a service call into the JSON shape or flag that each operation
 * expects. Every JSON reader parses through readJson, so a null text and text that is not valid
 * JSON both give null. The readers differ only in which top-level shapes they accept.
 */
#include "core/service/ServiceAnswer.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {
std::optional<QJsonDocument> readJson(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}
} // namespace

std::optional<QJsonObject> ServiceAnswer::firstRecord(const std::optional<QString> &text)
{
    const std::optional<QJsonDocument> document = readJson(text);
    if (!document)
        return std::nullopt;
    if (document->isObject())
        return document->object();
    // QJsonDocument::array() gives an empty array for a document that is not an array, so such a
    // document also ends in null below.
    const QJsonArray array = document->array();
    if (array.isEmpty() || !array.first().isObject())
        return std::nullopt;
    return array.first().toObject();
}

std::optional<QJsonArray> ServiceAnswer::nonEmptyList(const std::optional<QString> &text)
{
    std::optional<QJsonArray> array = list(text);
    if (!array || array->isEmpty())
        return std::nullopt;
    return array;
}

std::optional<QJsonArray> ServiceAnswer::list(const std::optional<QString> &text)
{
    const std::optional<QJsonDocument> document = readJson(text);
    if (!document || !document->isArray())
        return std::nullopt;
    return document->array();
}

std::optional<QJsonObject> ServiceAnswer::record(const std::optional<QString> &text)
{
    const std::optional<QJsonDocument> document = readJson(text);
    if (!document || !document->isObject())
        return std::nullopt;
    return document->object();
}

bool ServiceAnswer::trueFlag(const std::optional<QString> &text)
{
    // Exact, case-sensitive match: "True", " true" and a null text all give false.
    return text && *text == QLatin1String("true");
}
