/*
 * Keeps a JSON file of phone bindings, terminal id to phone id, under a single "bindings" object.
 * `load` runs at start: it puts each binding onto the matching vehicle of the fake web service and
 * sets the rest aside. After that, each `phoneBindingChanged` from the service goes through
 * `remember`, which updates the map and calls `save`. `save` writes only after a successful
 * `load`, and only if the file on disk still reads as a bindings file.
 */
#include "DemoBindings.h"

#include "FakeWebService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcDemoBindings, "quonda.peers.bindings")

namespace {
const QLatin1String bindingsKey("bindings");
// A few bindings of a small world: anything much larger is not ours.
constexpr qint64 LargestFile = 4 * 1024 * 1024;
} // namespace

DemoBindings::DemoBindings(FakeWebService &web, const QString &path, QObject *parent)
    : QObject(parent)
    , m_web(web)
    , m_path(path)
{
    connect(&m_web, &FakeWebService::phoneBindingChanged, this, &DemoBindings::remember);
}

bool DemoBindings::read(const QString &path, QJsonObject *bindings, QString *why)
{
    QFile file(path);
    if (QFileInfo(path).isDir()) {
        *why = QStringLiteral("a folder, not a file of phone bindings");
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return false;
    }
    if (file.size() > LargestFile) {
        *why = QStringLiteral("too large for a file of phone bindings");
        return false;
    }
    // Written whole through a temporary file, a file of ours is never empty.
    if (file.size() == 0) {
        *why = QStringLiteral("empty, not a file of phone bindings");
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    const QJsonObject root = document.object();
    // Only an object holding the single key "bindings" passes, so a file such as
    // {"bindings":{},"x":1} is refused.
    if (parseError.error != QJsonParseError::NoError || !document.isObject() || root.size() != 1
        || !root.value(bindingsKey).isObject()) {
        *why = QStringLiteral("not a file of phone bindings");
        return false;
    }
    *bindings = root.value(bindingsKey).toObject();
    return true;
}

bool DemoBindings::load(QString *error)
{
    m_writable = false;
    // A missing path that is not a dangling symlink counts as a fresh start: there is nothing to
    // read, and later saves may create the file.
    if (!QFileInfo::exists(m_path) && !QFileInfo(m_path).isSymLink()) {
        m_writable = true;
        return true;
    }
    QJsonObject bindings;
    QString why;
    if (!read(m_path, &bindings, &why)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(m_path, why);
        return false;
    }
    // Bindings for terminals the service knows go into `m_bindings` and onto the vehicle; the
    // others stay in `m_others` so that `save` writes them back unchanged.
    for (auto it = bindings.begin(); it != bindings.end(); ++it) {
        const QString phoneId = it.value().toString();
        // Entries that are not texts are left out.
        if (phoneId.isEmpty())
            continue;
        FakeVehicle *vehicle = m_web.vehicle(it.key());
        if (!vehicle) {
            m_others.insert(it.key(), phoneId);
            continue;
        }
        vehicle->phoneId = phoneId;
        m_bindings.insert(it.key(), phoneId);
    }
    m_writable = true;
    return true;
}

void DemoBindings::remember(const QString &terminalId, const QString &phoneId)
{
    // An empty phone id means the terminal was unbound, so its entry is dropped.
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
    const auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(m_path, why);
        return false;
    };
    // `m_writable` stays false after a failed `load`, so a file that could not be read is never
    // overwritten.
    if (!m_writable)
        return fail(QStringLiteral("not read at start, so left as it is"));
    // Another program may have put a file of its own there since.
    QJsonObject onDisk;
    QString why;
    if ((QFileInfo::exists(m_path) || QFileInfo(m_path).isSymLink()) && !read(m_path, &onDisk, &why))
        return fail(why + QStringLiteral(", so left as it is"));
    // The known bindings are inserted after the others, so a key present in both takes the value
    // from `m_bindings`.
    QJsonObject bindings = m_others;
    for (auto it = m_bindings.begin(); it != m_bindings.end(); ++it)
        bindings.insert(it.key(), it.value());
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // `QSaveFile` replaces the file only on `commit`, so a failed write leaves the old file in
    // place.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(QJsonObject { { bindingsKey, bindings } }).toJson());
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
