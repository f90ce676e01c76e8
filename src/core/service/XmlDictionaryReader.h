#pragma once

#include "core/service/ServiceError.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// Turns an XML answer into nested dictionaries: each element is a dictionary
// stored in its parent under its qualified name (prefix included, as
// "soap:Envelope"), its text under "text"; an element name that repeats among
// siblings holds a list. Attributes are not kept.
class XmlDictionaryReader
{
public:
    static constexpr int MaxDepth = 256;

    // Null when the text is not well-formed XML (or nests deeper than MaxDepth);
    // the reader's error then goes into the slot.
    static std::optional<QVariantMap> dictionaryForXMLString(const QString &xml, ServiceError *error = nullptr);

    // Follows a path of element names; null when a step is missing or not a
    // single element.
    static std::optional<QVariant> valueAtPath(const QVariantMap &dictionary, const QStringList &path);
};
