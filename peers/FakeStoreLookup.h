#pragma once

#include "FakeHttpServer.h"

#include <QJsonArray>

// The app store's public lookup: "/lookup?id=<store identifier>" (GET or
// POST) answers {"resultCount": n, "results": [...]} with the listed versions
// of that application, and no result for any other identifier.
class FakeStoreLookup : public FakeHttpServer
{
    Q_OBJECT
public:
    explicit FakeStoreLookup(QObject *parent = nullptr);

    // The address the client is configured with.
    QString lookupUrl() const { return baseUrl() + QLatin1String("/lookup"); }
    QString appId() const { return m_appId; }
    void setAppId(const QString &id) { m_appId = id; }

    // One listed version of the application.
    void addVersion(const QString &version, const QString &trackViewUrl);
    // The results exactly as given (elements of any form).
    void setResults(const QJsonArray &results) { m_results = results; }
    void clearVersions() { m_results = {}; }

protected:
    QString routeKey(const RecordedRequest &request) const override;
    FakeAnswer answer(const RecordedRequest &request) override;

private:
    QString m_appId = QStringLiteral("100000001");
    QJsonArray m_results;
};
