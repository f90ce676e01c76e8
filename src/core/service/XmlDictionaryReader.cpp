/*
 * Builds nested QVariantMaps from XML text in one streaming pass. A stack holds the open elements,
 * each gathering its text and its finished children. When an element ends, it is popped and
 * attached by addChild to the element below it, or to the root map for a top-level one.
 * valueAtPath then walks that tree by element names.
 */
#include "core/service/XmlDictionaryReader.h"

#include <QXmlStreamReader>

namespace {
const QString textKey = QStringLiteral("text");

struct Open
{
    QString name;
    QVariantMap dictionary;
    QString text;
};

// The first child under a name is stored as a map; a second turns the entry into the list [first,
// second], and any later ones are appended.
void addChild(QVariantMap &parent, const QString &name, QVariantMap child)
{
    auto it = parent.find(name);
    if (it == parent.end()) {
        parent.insert(name, child);
        return;
    }
    if (it->typeId() == QMetaType::QVariantList) {
        QVariantList list = it->toList();
        list.append(child);
        *it = list;
    } else {
        *it = QVariantList { *it, child };
    }
}

// Whitespace-only text, such as indentation between elements, is not stored under "text".
bool hasContent(const QString &text)
{
    for (QChar c : text) {
        if (!c.isSpace())
            return true;
    }
    return false;
}
} // namespace

std::optional<QVariantMap> XmlDictionaryReader::dictionaryForXMLString(const QString &xml, ServiceError *error)
{
    QXmlStreamReader reader(xml);
    // Prefixes are part of the names the callers look up, bound or not.
    reader.setNamespaceProcessing(false);
    QList<Open> stack;
    QVariantMap root;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // raiseError makes atEnd true, so the loop stops and the error branch below reports
            // it.
            if (stack.size() >= MaxDepth) {
                reader.raiseError(QStringLiteral("elements nested too deeply"));
                break;
            }
            stack.append(Open { reader.qualifiedName().toString(), {}, {} });
            break;
        case QXmlStreamReader::Characters:
            // Text split across several Characters events is joined here before the element ends.
            if (!stack.isEmpty())
                stack.last().text += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            Open done = stack.takeLast();
            if (hasContent(done.text))
                done.dictionary.insert(textKey, done.text);
            addChild(stack.isEmpty() ? root : stack.last().dictionary, done.name, std::move(done.dictionary));
            break;
        }
        default:
            break;
        }
    }
    if (reader.hasError()) {
        setServiceError(
            error,
            ServiceError { QLatin1String(ServiceError::XmlReaderDomain), int(reader.error()), reader.errorString() });
        return std::nullopt;
    }
    return root;
}

std::optional<QVariant> XmlDictionaryReader::valueAtPath(const QVariantMap &dictionary, const QStringList &path)
{
    QVariant current = dictionary;
    for (const QString &step : path) {
        // A repeated element (a list) or a text value ends the walk with null, as does a missing
        // name.
        if (current.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        const QVariantMap map = current.toMap();
        auto it = map.constFind(step);
        if (it == map.cend())
            return std::nullopt;
        current = *it;
    }
    return current;
}
