#pragma once

#include "core/manager/GuardedFields.h"

#include <QString>

// The result of the new-version check, one instance in memory only. The check
// runs on a worker and hands its result to the main thread, which writes it here.
class VersionManager
{
public:
    static VersionManager &sharedInstance();
    void resetForTest() { m_fields.reset(); }

    // Version number found in the store.
    QString versionNum() const { return m_fields.get(&Fields::versionNum); }
    void setVersionNum(const QString &value) { m_fields.set(&Fields::versionNum, value); }
    // Store page of that version.
    QString versionUrl() const { return m_fields.get(&Fields::versionUrl); }
    void setVersionUrl(const QString &value) { m_fields.set(&Fields::versionUrl, value); }
    // The user turned the update offer down during this run.
    bool nowIsUpload() const { return m_fields.get(&Fields::nowIsUpload); }
    void setNowIsUpload(bool value) { m_fields.set(&Fields::nowIsUpload, value); }

private:
    VersionManager() = default;
    struct Fields
    {
        QString versionNum;
        QString versionUrl;
        bool nowIsUpload = false;
    };
    GuardedFields<Fields> m_fields;
};
