/*
 * Answers the app store lookup: each listed version becomes a JSON result carrying the configured
 * app ID as its track ID. Requests are recorded under their whole path. Only GET or POST to
 * "/lookup" is answered: with the listed results when the query's id equals the app ID, and with
 * an empty array for any other ID.
 */
#include "FakeStoreLookup.h"

#include <QJsonDocument>
#include <QJsonObject>

FakeStoreLookup::FakeStoreLookup(QObject *parent)
    : FakeHttpServer(parent)
{ }

void FakeStoreLookup::addVersion(const QString &version, const QString &trackViewUrl)
{
    // The track ID is the app ID read as a number; an ID that is not a number gives 0.
    m_results.append(QJsonObject { { QStringLiteral("version"), version },
                                   { QStringLiteral("trackViewUrl"), trackViewUrl },
                                   { QStringLiteral("trackId"), m_appId.toLongLong() },
                                   { QStringLiteral("kind"), QStringLiteral("software") } });
}

QString FakeStoreLookup::routeKey(const RecordedRequest &request) const
{
    return request.path;
}

FakeAnswer FakeStoreLookup::answer(const RecordedRequest &request)
{
    if (request.path != QLatin1String("/lookup") || (request.method != "GET" && request.method != "POST"))
        return text("Not Found", 404);
    QString id;
    // When several id items are given, the last one is taken.
    for (const auto &[key, value] : request.queryItems()) {
        if (key == QLatin1String("id"))
            id = value;
    }
    const QJsonArray results = id == m_appId ? m_results : QJsonArray {};
    const QJsonObject body { { QStringLiteral("resultCount"), results.size() },
                             { QStringLiteral("results"), results } };
    return json(QJsonDocument(body).toJson(QJsonDocument::Compact));
}
