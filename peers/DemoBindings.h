#pragma once

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>

class FakeWebService;

// Keeps the phones bound to the vehicles' alarm pushes across runs of the demo
// back end, as the real back end keeps them: one small JSON file of terminal
// IDs and the bound phones' identities (the device tokens' hashes), read at
// start and written whole at every change. Nothing secret goes into it. The
// file may be one the user named for something else: a file that is not
// such a file of bindings is never written over.
class DemoBindings : public QObject
{
    Q_OBJECT
public:
    DemoBindings(FakeWebService &web, const QString &path, QObject *parent = nullptr);

    // Binds the phones the file names to the vehicles the service knows. A
    // missing file binds nothing and is no error: it is made at the first
    // change. A file that is not one of bindings (an empty one included,
    // since a written file never is) gives false with the file and the
    // reason, and stays as it is: nothing is written to it.
    bool load(QString *error = nullptr);

    // Terminal ID -> phone identity, for the vehicles of this world.
    QMap<QString, QString> bindings() const { return m_bindings; }

private:
    void remember(const QString &terminalId, const QString &phoneId);
    bool save(QString *error = nullptr) const;
    // The bindings a file holds; false, with the reason, when it holds none.
    static bool read(const QString &path, QJsonObject *bindings, QString *why);

    FakeWebService &m_web;
    QString m_path;
    // The file was found to be ours, or missing: changes may be written.
    bool m_writable = false;
    QMap<QString, QString> m_bindings;
    // Bindings of vehicles this world does not hold (a larger fleet, another
    // world number), written back as they were.
    QJsonObject m_others;
};
