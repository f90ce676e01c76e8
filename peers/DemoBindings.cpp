#include "DemoBindings.h"

#include "FakeWebService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcDemoBindings, "quonda.peers.bindings")

namespace {
const QLatin1String bindingsKey("bindings");
} // namespace

DemoBindings::DemoBindings(FakeWebService &web, const QString &path, QObject *parent)
    : QObject(parent)
    , m_web(web)
    , m_path(path)
{
    connect(&m_web, &FakeWebService::phoneBindingChanged, this, &DemoBindings::remember);
}

bool DemoBindings::load(QString *error)
{
    QFile file(m_path);
    if (!file.exists())
        return true;
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(m_path, why);
        return false;
    };
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // A few bindings of a small world: anything much larger is not ours.
    if (file.size() > 4 * 1024 * 1024)
        return fail(QStringLiteral("too large"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()
        || !document.object().value(bindingsKey).isObject())
        return fail(QStringLiteral("not a file of phone bindings"));
    const QJsonObject bindings = document.object().value(bindingsKey).toObject();
    for (auto it = bindings.begin(); it != bindings.end(); ++it) {
        FakeVehicle *vehicle = m_web.vehicle(it.key());
        const QString phoneId = it.value().toString();
        // Vehicles of another world, and entries that are not texts, are left out.
        if (!vehicle || phoneId.isEmpty())
            continue;
        vehicle->phoneId = phoneId;
        m_bindings.insert(it.key(), phoneId);
    }
    return true;
}

void DemoBindings::remember(const QString &terminalId, const QString &phoneId)
{
    if (phoneId.isEmpty())
        m_bindings.remove(terminalId);
    else
        m_bindings.insert(terminalId, phoneId);
    QString error;
    if (!save(&error))
        qCWarning(lcDemoBindings).noquote() << "phone bindings not kept:" << error;
}

bool DemoBindings::save(QString *error) const
{
    QJsonObject bindings;
    for (auto it = m_bindings.begin(); it != m_bindings.end(); ++it)
        bindings.insert(it.key(), it.value());
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(m_path, file.errorString());
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(QJsonObject { { bindingsKey, bindings } }).toJson());
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(m_path, file.errorString());
        return false;
    }
    return true;
}
