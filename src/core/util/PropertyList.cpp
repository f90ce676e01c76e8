/*
 * Converts property lists between bytes and QVariant trees. Binary input is first turned into XML
 * by libplist. The XML is then read by a recursive descent in which readValue hands containers to
 * readDict and readArray, and they call it back one level deeper. One shared ok flag is cleared by
 * any malformed element, and a depth limit bounds the recursion. For output, fromVariant builds a
 * libplist node tree from the QVariant, and libplist writes it as XML or binary. PlistPtr owns
 * each root so the tree is freed on every return path.
 */
#include "core/util/PropertyList.h"

#include <QDateTime>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <plist/plist.h>

#include <limits>
#include <memory>

namespace {
// Deleter that lets std::unique_ptr hand a libplist node to plist_free when its owner goes out of
// scope.
struct PlistFree
{
    void operator()(void *node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Property-list dates count seconds from this instant.
const QDateTime &referenceDate()
{
    // A function-local static is built once, on the first call, and the C++ rules make that first
    // build thread-safe.
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return reference;
}

// Deeper nesting than any file of ours; a deeper one is treated as malformed.
constexpr int maxDepth = 256;

// Declared ahead because readDict and readArray call readValue, and readValue calls them back.
QVariant readValue(QXmlStreamReader &reader, int depth, bool &ok);

// Expects key elements and value elements in turn. A non-key where a key belongs, or a key with
// nothing after it, clears ok. QVariantMap::insert replaces, so with duplicate keys the last value
// wins.
QVariant readDict(QXmlStreamReader &reader, int depth, bool &ok)
{
    QVariantMap map;
    // The loop ends when readNextStartElement meets the dict's end tag, which leaves the reader
    // there as readValue promises.
    while (ok && reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("key")) {
            ok = false;
            break;
        }
        const QString key = reader.readElementText();
        if (!reader.readNextStartElement()) {
            ok = false;
            break;
        }
        // depth + 1 makes each nested container count toward maxDepth.
        const QVariant value = readValue(reader, depth + 1, ok);
        if (value.isValid())
            map.insert(key, value);
    }
    return map;
}

// Same walk as readDict without keys; values that came back invalid after an error are not
// appended.
QVariant readArray(QXmlStreamReader &reader, int depth, bool &ok)
{
    QVariantList list;
    while (ok && reader.readNextStartElement()) {
        const QVariant value = readValue(reader, depth + 1, ok);
        if (value.isValid())
            list.append(value);
    }
    return list;
}

// Reads the element the reader stands on, leaving the reader on its end.
QVariant readValue(QXmlStreamReader &reader, int depth, bool &ok)
{
    // Depth is 0 at the root, so a value 257 containers deep fails here and its container's loop
    // stops on the cleared flag.
    if (depth > maxDepth) {
        ok = false;
        return QVariant();
    }
    const QStringView name = reader.name();
    if (name == QLatin1String("dict"))
        return readDict(reader, depth, ok);
    if (name == QLatin1String("array"))
        return readArray(reader, depth, ok);
    // Boolean elements are empty tags; skipCurrentElement moves the reader onto their end as
    // readValue requires.
    if (name == QLatin1String("true") || name == QLatin1String("false")) {
        const bool value = name == QLatin1String("true");
        reader.skipCurrentElement();
        return QVariant(value);
    }
    if (name == QLatin1String("string")) {
        // Not trimmed, unlike the scalars below, so spaces around a string's text are kept.
        const QString text = reader.readElementText();
        return QVariant(text.isNull() ? QStringLiteral("") : text);
    }
    const QString text = reader.readElementText().trimmed();
    if (name == QLatin1String("integer")) {
        bool valid = false;
        // For example, "18446744073709551615" fails toLongLong, reads as unsigned and is stored as
        // -1. Text that reads neither way, such as "1.5", clears ok.
        qint64 value = text.toLongLong(&valid);
        // Above the signed range: stored as its 64-bit two's complement, as libplist writes it back.
        if (!valid)
            value = qint64(text.toULongLong(&valid));
        ok = ok && valid;
        return QVariant(value);
    }
    if (name == QLatin1String("real")) {
        bool valid = false;
        const double value = text.toDouble(&valid);
        ok = ok && valid;
        return QVariant(value);
    }
    if (name == QLatin1String("date")) {
        // Qt::ISODate honours a trailing zone such as Z; the result is turned into local time as
        // the header promises.
        const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
        ok = ok && date.isValid();
        return QVariant(date.toLocalTime());
    }
    if (name == QLatin1String("data")) {
        QByteArray base64 = text.toLatin1();
        // XML writers wrap base64 across lines and indent it, so every space, tab and line break
        // is removed before decoding.
        base64.replace(' ', "").replace('\n', "").replace('\t', "").replace('\r', "");
        const auto decoded = QByteArray::fromBase64Encoding(base64);
        // The result's conversion to bool is its decoding status; a failed decode clears ok.
        ok = ok && bool(decoded);
        return QVariant(decoded.decoded);
    }
    // Keyed-archive identifiers and unknown elements have no meaning here.
    ok = false;
    return QVariant();
}

std::optional<QVariant> readXml(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement())
        return std::nullopt;
    // The plist wrapper is optional: when present the reader steps into its first child, and a
    // wrapper with no child gives nullopt.
    if (reader.name() == QLatin1String("plist") && !reader.readNextStartElement())
        return std::nullopt;
    bool ok = true;
    QVariant value = readValue(reader, 0, ok);
    // The rest of the document must be well-formed too.
    while (ok && !reader.atEnd())
        reader.readNext();
    // An invalid value comes from the fallback branch of readValue, such as an unknown root
    // element.
    if (!ok || reader.hasError() || !value.isValid())
        return std::nullopt;
    return value;
}

// libplist turns a binary list into its XML form; its own accessors abort on a
// text with an embedded NUL byte (a damaged file), the XML reader rejects one.
std::optional<QByteArray> binaryToXml(const QByteArray &binary)
{
    plist_t raw = nullptr;
    plist_from_bin(binary.constData(), uint32_t(binary.size()), &raw);
    // plist_from_bin leaves raw null when it cannot parse. Owning it at once frees the tree on
    // every return below.
    PlistPtr root(raw);
    if (!root)
        return std::nullopt;
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    if (!xml)
        return std::nullopt;
    // Copied out so that the libplist buffer can be released at once with its own free function.
    QByteArray bytes(xml, qsizetype(length));
    plist_to_xml_free(xml);
    return bytes;
}

// Returns a new node owned by the caller, or nullptr when the value has no form. The signed and
// small integer types go through toLongLong, so -1 is stored with all 64 bits set.
plist_t fromVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::ULongLong:
        return plist_new_uint(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid())
            return nullptr;
        // The offset is floored into seconds and microseconds. For example, ms = -1500 gives
        // seconds -1 and rest -500, which becomes seconds -2 and rest 500, that is 500000 µs.
        const qint64 ms = date.toMSecsSinceEpoch() - referenceDate().toMSecsSinceEpoch();
        qint64 seconds = ms / 1000;
        qint64 rest = ms % 1000;
        if (rest < 0) {
            seconds -= 1;
            rest += 1000;
        }
        // Dates more than 2^31 seconds (about 68 years) either side of 2001 have no form and
        // become nullptr.
        if (seconds < std::numeric_limits<int32_t>::min() || seconds > std::numeric_limits<int32_t>::max())
            return nullptr;
        return plist_new_date(int32_t(seconds), int32_t(rest * 1000));
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        const QVariantList list = value.toList();
        for (const QVariant &item : list) {
            // Items with no form are skipped, so the array may come out shorter than the list.
            if (plist_t node = fromVariant(item))
                plist_array_append_item(array, node);
        }
        return array;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        plist_t dict = plist_new_dict();
        // A QVariantHash is read through toMap; keys go to libplist as UTF-8.
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (plist_t node = fromVariant(it.value()))
                plist_dict_set_item(dict, it.key().toUtf8().constData(), node);
        }
        return dict;
    }
    default:
        return nullptr;
    }
}
} // namespace

std::optional<QVariant> PropertyList::fromData(const QByteArray &data)
{
    // The size cap keeps the uint32_t cast in binaryToXml from wrapping.
    if (data.isEmpty() || data.size() > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    // The binary header is chosen by its leading "bplist" magic; anything else is read as XML.
    if (data.startsWith("bplist")) {
        const auto xml = binaryToXml(data);
        return xml ? readXml(*xml) : std::nullopt;
    }
    return readXml(data);
}

QByteArray PropertyList::toData(const QVariant &value, Format format)
{
    PlistPtr root(fromVariant(value));
    if (!root)
        return QByteArray();
    char *raw = nullptr;
    uint32_t length = 0;
    if (format == Format::Binary) {
        plist_to_bin(root.get(), &raw, &length);
        // A null buffer from libplist gives empty bytes instead of a read through a null pointer.
        QByteArray bytes(raw, raw ? qsizetype(length) : 0);
        plist_to_bin_free(raw);
        return bytes;
    }
    plist_to_xml(root.get(), &raw, &length);
    QByteArray bytes(raw, raw ? qsizetype(length) : 0);
    plist_to_xml_free(raw);
    return bytes;
}
