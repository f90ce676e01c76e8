#pragma once

#include <QMap>
#include <QObject>
#include <QString>

class FakeWebService;

// Keeps the phones bound to the vehicles' alarm pushes across runs of the demo
// back end, as the real back end keeps them: one small JSON file of terminal
// IDs and the bound phones' identities (the device tokens' hashes), read at
// start and written whole at every change. Nothing secret goes into it.
class DemoBindings : public QObject
{
    Q_OBJECT
public:
    DemoBindings(FakeWebService &web, const QString &path, QObject *parent = nullptr);

    // Binds the phones the file names to the vehicles the service knows. A
    // missing file binds nothing and is no error; an unreadable one binds
    // nothing, says why, and is replaced at the next change.
    bool load(QString *error = nullptr);

    QMap<QString, QString> bindings() const { return m_bindings; }

private:
    void remember(const QString &terminalId, const QString &phoneId);
    bool save(QString *error = nullptr) const;

    FakeWebService &m_web;
    QString m_path;
    // Terminal ID -> phone identity.
    QMap<QString, QString> m_bindings;
};
