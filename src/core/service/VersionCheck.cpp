/*
 * Asks the app store lookup whether a newer build is listed, and compares version strings.
 * lookupStore posts to the deployment's lookup address with the app id as a query value, reads the
 * "results" array of the JSON answer, and takes version and page from its last object entry. It
 * runs on a worker thread and only returns a Result. apply then stores a found version in
 * VersionManager on the main thread. isNewerVersion and isOpenableUrl are pure helpers used by the
 * lookup and callable alone.
 */
#include "core/service/VersionCheck.h"

#include "core/manager/VersionManager.h"
#include "core/service/ServiceRequest.h"
#include "core/util/Deployment.h"
#include "core/util/LooseValue.h"
#include "platform/HttpClient.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {
constexpr int StoreLookupTimeoutMs = 150 * 1000;

// Each dot-separated piece goes through LooseValue::intValue, so "1.10.2" gives [1, 10, 2].
QList<qint64> versionParts(const QString &version)
{
    QList<qint64> parts;
    for (const QString &piece : version.split(u'.'))
        parts.append(LooseValue::intValue(piece));
    return parts;
}

QUrl lookupUrl()
{
    const QString base = Deployment::value(Deployment::StoreLookupUrl);
    // A base that already has a query gets "&id=…", any other gets "?id=…", so the app id is
    // always a separate query item.
    const QChar separator = base.contains(u'?') ? u'&' : u'?';
    return QUrl(base + separator + QLatin1String("id=")
                + ServiceRequest::encodeQueryValue(Deployment::value(Deployment::StoreAppId)));
}
} // namespace

VersionCheck::Result VersionCheck::lookupStore(const QString &ownVersion)
{
    HttpRequest request;
    request.url = lookupUrl();
    request.setHeader("Content-Type", "application/json");
    request.timeoutMs = StoreLookupTimeoutMs;
    const HttpReply reply = HttpClient::post(request);
    Result result;
    // A failed transfer, an answer that is not an object, or one without a "results" array leaves
    // found absent and isNewer false.
    if (!reply.isSuccess())
        return result;
    const QJsonDocument answer = QJsonDocument::fromJson(reply.body);
    if (!answer.isObject())
        return result;
    const QJsonValue results = answer.object().value(QLatin1String("results"));
    if (!results.isArray())
        return result;
    // Each object entry overwrites found, so the last object in the array wins; non-objects are
    // skipped, and an empty array leaves found absent.
    for (const QJsonValue &element : results.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject entry = element.toObject();
        const QString url = LooseValue::stringValue(entry.value(QLatin1String("trackViewUrl")).toVariant());
        // Only a web page may be handed to the system to open.
        result.found = StoreVersion { LooseValue::stringValue(entry.value(QLatin1String("version")).toVariant()),
                                      isOpenableUrl(url) ? url : QString() };
    }
    result.isNewer = result.found && isNewerVersion(result.found->versionNum, ownVersion);
    return result;
}

bool VersionCheck::apply(const Result &result)
{
    if (result.found) {
        VersionManager &versions = VersionManager::sharedInstance();
        versions.setVersionNum(result.found->versionNum);
        versions.setVersionUrl(result.found->versionUrl);
    }
    return result.isNewer;
}

QString VersionCheck::ownVersion()
{
    return QCoreApplication::applicationVersion();
}

bool VersionCheck::isNewerVersion(const QString &storeVersion, const QString &ownVersion)
{
    const QList<qint64> store = versionParts(storeVersion);
    const QList<qint64> own = versionParts(ownVersion);
    // Runs to the longer list, and value(i, 0) pads the shorter one: store "2.0.1" against own
    // "2.0" differs at index 2 (1 against 0) and gives true, while equal lists end the loop and
    // give false.
    for (qsizetype i = 0; i < qMax(store.size(), own.size()); ++i) {
        const qint64 a = store.value(i, 0);
        const qint64 b = own.value(i, 0);
        if (a != b)
            return a > b;
    }
    return false;
}

bool VersionCheck::isOpenableUrl(const QString &url)
{
    // The scheme is compared case-insensitively, and an address with no host fails even under http
    // or https.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !parsed.host().isEmpty();
}
