/*
 * Keeps the login history in a dictionary file in the document folder. Under loginArrayKey it
 * holds a most-recent-first list of names. Each name maps to one comma-joined text: stored
 * password, user type, server address and label. Passwords themselves live in SettingManager's
 * secret store, keyed by name and address; any password still found in the file is moved there and
 * blanked whenever the file is read for use or for a change. read() returns a snapshot, while
 * saveLoginInfo and deleteUser reread the file through dictionaryForChange, edit it and write it
 * back.
 */
#include "session/login/LoginHistory.h"

#include "core/manager/SettingManager.h"
#include "core/util/FileUtility.h"
#include "core/util/LooseValue.h"
#include "platform/SecretStore.h"

#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLoginHistory, "quonda.session.history")

namespace {
// A comma inside a field is stored as %2C, so splitting on ',' finds only field boundaries.
const QString escapedComma = QStringLiteral("%2C");

QString escapeField(const QString &field)
{
    return QString(field).replace(QLatin1Char(','), escapedComma);
}

QString unescapeField(const QString &field)
{
    // Matched case-insensitively, so %2c is decoded as well.
    return QString(field).replace(escapedComma, QStringLiteral(","), Qt::CaseInsensitive);
}

QString filePath()
{
    return FileUtility::fullPathInDocument(QLatin1String(LoginHistory::fileName));
}

SecretStore &store()
{
    return SettingManager::secretStore();
}
} // namespace

int LoginHistoryEntry::mode() const
{
    return int(LooseValue::intValue(userType));
}

QString LoginHistory::entryText(const LoginHistoryEntry &entry)
{
    // Field order: password, type, address, label. For example, password "", type "1", address
    // "a,b" and label "L" give ",1,a%2Cb,L".
    return QStringList { escapeField(entry.storedPassword), escapeField(entry.userType), escapeField(entry.address),
                         escapeField(entry.label) }
        .join(QLatin1Char(','));
}

std::optional<LoginHistoryEntry> LoginHistory::parseEntry(const QString &text)
{
    QStringList fields = text.split(QLatin1Char(','));
    // Text with fewer than four fields is not an entry.
    if (fields.size() < 4)
        return std::nullopt;
    LoginHistoryEntry entry;
    // Fields are taken from the end, so extra commas stay in the password: "p,q,1,addr,L" gives
    // label "L", address "addr", type "1" and password "p,q".
    entry.label = unescapeField(fields.takeLast());
    entry.address = unescapeField(fields.takeLast());
    entry.userType = unescapeField(fields.takeLast());
    entry.storedPassword = fields.join(QLatin1Char(','));
    return entry;
}

QStringList LoginHistory::namesOf(const QVariantMap &dictionary)
{
    QStringList names;
    const QVariant list = dictionary.value(QLatin1String(loginArrayKey));
    if (!LooseValue::isList(list))
        return names;
    for (const QVariant &name : LooseValue::listValue(list)) {
        // Only non-empty strings are kept, each at its first position.
        if (name.typeId() == QMetaType::QString && !name.toString().isEmpty() && !names.contains(name.toString()))
            names.append(name.toString());
    }
    return names;
}

LoginHistory LoginHistory::read()
{
    LoginHistory history;
    if (auto stored = FileUtility::dictionaryFromDocumentPath(QLatin1String(fileName))) {
        // The file is rewritten only when a password was moved out of it.
        if (movePasswordsToStore(*stored))
            write(*stored);
        // A missing or unreadable file leaves an empty dictionary and no names.
        history.m_dictionary = *stored;
    }
    history.m_names = namesOf(history.m_dictionary);
    return history;
}

bool LoginHistory::movePasswordsToStore(QVariantMap &dictionary)
{
    bool moved = false;
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
        // The names list and any non-string values are not entries.
        if (it.key() == QLatin1String(loginArrayKey) || it.value().typeId() != QMetaType::QString)
            continue;
        auto entry = parseEntry(it.value().toString());
        if (!entry || entry->storedPassword.isEmpty())
            continue;
        // The key is the name together with the entry's address, the same pair that password() and
        // removePassword use.
        store().setPassword(it.key(), entry->address, entry->storedPassword);
        entry->storedPassword.clear();
        it.value() = entryText(*entry);
        moved = true;
    }
    if (moved)
        qCInfo(lcLoginHistory) << "remembered passwords moved from the history file to the secret store";
    return moved;
}

std::optional<LoginHistoryEntry> LoginHistory::entry(const QString &name) const
{
    const QVariant text = m_dictionary.value(name);
    // The list key is never treated as a user name.
    if (name == QLatin1String(loginArrayKey) || text.typeId() != QMetaType::QString)
        return std::nullopt;
    return parseEntry(text.toString());
}

std::optional<QString> LoginHistory::password(const QString &name) const
{
    const auto found = entry(name);
    if (!found)
        return std::nullopt;
    // The password comes only from the store, never from the file's field.
    return store().password(name, found->address);
}

std::optional<QVariantMap> LoginHistory::dictionaryForChange()
{
    const QString path = filePath();
    // A missing file starts a fresh, empty history.
    if (!QFileInfo::exists(path))
        return QVariantMap();
    if (auto stored = FileUtility::dictionaryFromDocumentPath(QLatin1String(fileName))) {
        // The blanked entries reach the file through the caller's write.
        movePasswordsToStore(*stored);
        return stored;
    }
    // An unreadable file is set aside before it is replaced; if that fails, the caller gets
    // nullopt and changes nothing.
    if (!FileUtility::setAsideUnreadable(path))
        return std::nullopt;
    return QVariantMap();
}

void LoginHistory::write(const QVariantMap &dictionary)
{
    if (!FileUtility::writeDictionary(dictionary, QLatin1String(fileName)))
        qCWarning(lcLoginHistory) << "login history not saved";
}

void LoginHistory::saveLoginInfo(const QString &name, const QString &password, const QString &userType)
{
    auto dictionary = dictionaryForChange();
    if (!dictionary)
        return;
    const SettingManager &settings = SettingManager::sharedInstance();
    // The new entry takes the current server settings and an empty password field.
    const LoginHistoryEntry entry { userType, settings.getUpdateServerAddress(), settings.getUpdateServerAddressText(),
                                    QString() };

    // The entry of another server is replaced: its password goes with it.
    const QVariant previous = dictionary->value(name);
    if (previous.typeId() == QMetaType::QString) {
        if (const auto old = parseEntry(previous.toString()); old && old->address != entry.address)
            store().removePassword(name, old->address);
    }
    // A null password is stored as an empty, non-null string.
    store().setPassword(name, entry.address, password.isNull() ? QStringLiteral("") : password);
    dictionary->insert(name, entryText(entry));

    QStringList names = namesOf(*dictionary);
    names.removeAll(name);
    // The list is trimmed from the end until one slot is left for the name prepended below. Names
    // dropped this way keep their entries in the dictionary.
    while (names.size() >= maxNames)
        names.removeLast();
    names.prepend(name);
    dictionary->insert(QLatin1String(loginArrayKey), names);
    write(*dictionary);
}

void LoginHistory::deleteUser(const QString &name)
{
    auto dictionary = dictionaryForChange();
    if (!dictionary)
        return;
    const QVariant text = dictionary->value(name);
    // An entry is removed only for a string value, and never under the list key.
    if (text.typeId() == QMetaType::QString && name != QLatin1String(loginArrayKey)) {
        if (const auto entry = parseEntry(text.toString()))
            store().removePassword(name, entry->address);
        dictionary->remove(name);
    }
    QStringList names = namesOf(*dictionary);
    // The name leaves the list even when it had no entry.
    names.removeAll(name);
    dictionary->insert(QLatin1String(loginArrayKey), names);
    write(*dictionary);
}
