#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// One remembered login: the fields of its entry in "login_file".
struct LoginHistoryEntry
{
    // "0" for a single vehicle, "1" for a fleet user, as written.
    QString userType;
    // The web-service base address and the server-group label in force when
    // the entry was written.
    QString address;
    QString label;
    // The password field as the file holds it: empty in every entry written
    // here; a file written by an older version may still hold a password.
    QString storedPassword;

    // The integer value of the type field.
    int mode() const;
    bool isSingleUser() const { return mode() == 0; }

    bool operator==(const LoginHistoryEntry &) const = default;
};

// The logins remembered by the login screen: the property-list dictionary
// "login_file" in the documents folder, one entry per user name,
// "<password>,<type>,<address>,<label>", and under "loginArray" up to five
// names, newest first, each once.
//
// The password field stays empty on disk: the password lives in the secret
// store, keyed by the user name and the entry's address, and deleting the
// entry deletes it. A comma inside the address or the label is written as
// "%2C" so that it cannot shift the fields; an entry is read from the right,
// so a password field of an older file that holds commas keeps the other
// fields in place (such a password moves to the secret store when the file is
// read). An entry with fewer than four fields counts as none.
//
// A missing, unreadable or malformed file is an empty history; before the
// next write replaces it, an unreadable file is kept aside as
// "login_file.unreadable". Main thread only.
class LoginHistory
{
public:
    static constexpr char fileName[] = "login_file";
    static constexpr char loginArrayKey[] = "loginArray";
    static constexpr int maxNames = 5;

    // The history as the file holds it now.
    static LoginHistory read();

    // The names offered, newest first.
    QStringList names() const { return m_names; }
    bool isEmpty() const { return m_names.isEmpty(); }
    QString newestName() const { return m_names.value(0); }
    // The fields of the name's entry; nullopt when the name has none.
    std::optional<LoginHistoryEntry> entry(const QString &name) const;
    // The password remembered for the name's entry; nullopt when the name has
    // no entry or the secret store knows no password for it.
    std::optional<QString> password(const QString &name) const;

    // Remembers a successful login against the server of the settings: the
    // name goes first in the list (a sixth name drops the oldest), its entry
    // is replaced and its password goes to the secret store. A null password
    // is remembered as the empty one.
    static void saveLoginInfo(const QString &name, const QString &password, const QString &userType);
    // Forgets the name: its entry, its place in the list and its password.
    static void deleteUser(const QString &name);

    static QString entryText(const LoginHistoryEntry &entry);
    static std::optional<LoginHistoryEntry> parseEntry(const QString &text);

private:
    // The dictionary to change and write back; nullopt when an unreadable file
    // could not be kept aside (nothing is then written).
    static std::optional<QVariantMap> dictionaryForChange();
    static QStringList namesOf(const QVariantMap &dictionary);
    static void write(const QVariantMap &dictionary);
    // Moves passwords found in the file to the secret store and empties their field.
    static bool movePasswordsToStore(QVariantMap &dictionary);

    QVariantMap m_dictionary;
    QStringList m_names;
};
