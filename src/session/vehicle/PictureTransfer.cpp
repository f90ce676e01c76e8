#include "session/vehicle/PictureTransfer.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPicture, "quonda.session.picture")

PictureTransfer &PictureTransfer::shared()
{
    static PictureTransfer transfer;
    return transfer;
}

PictureTransfer::Step PictureTransfer::take(const TerminalFrame::MultimediaPackage &package)
{
    Step step;
    quint16 index = 1;
    if (package.subPackaged) {
        index = package.index;
        qCDebug(lcPicture, "contractNum---%d", index);
        if (index == 0 || index > package.total) {
            qCWarning(lcPicture) << "package" << index << "of" << package.total << "ignored";
            return step;
        }
        if (package.total > maximumPackages) {
            // Only the picture under way can be refused; once one has begun,
            // such a package is a stray of another.
            if (hasBegun()) {
                qCWarning(lcPicture) << "package of a picture of" << package.total << "packages ignored";
                return step;
            }
            qCWarning(lcPicture) << "picture of" << package.total << "packages refused";
            step.kind = Step::Kind::Refused;
            return step;
        }
        if (index != 1 && m_haveFirst && package.total != m_total) {
            qCWarning(lcPicture) << "package" << index << "of another picture ignored";
            return step;
        }
        if (index != 1 && m_received.contains(index))
            return step;
    }
    // An empty package, or a first one without its whole header, is left
    // missing, so that it is asked for again. A picture sent whole cannot be
    // asked for again: it is refused.
    if (package.data.isEmpty() || (index == 1 && package.data.size() < mediaHeaderSize)) {
        qCWarning(lcPicture) << "package" << index << "of" << package.data.size() << "bytes ignored";
        if (!package.subPackaged) {
            step.kind = Step::Kind::Refused;
            return step;
        }
        if (!m_haveFirst)
            m_total = package.total;
        step.kind = Step::Kind::Missing;
        step.total = m_total;
        return step;
    }
    if (package.subPackaged) {
        m_total = package.total;
        m_index = index;
        if (index == 1)
            m_received.clear();
        m_received.insert(index);
        qCDebug(lcPicture) << "contractNumArray---" << m_received.size() << "of" << m_total;
    } else {
        // A picture sent whole: one package that starts with the header.
        m_total = 1;
        m_index = 1;
        m_received = { 1 };
    }

    if (index == 1) {
        m_counter = 1;
        m_haveFirst = true;
        m_store.clear();
        m_joined.clear();
        m_store.insert(1, package.pictureData());
        step.first = true;
        step.multimediaId = package.multimediaId;
    } else {
        ++m_counter;
        m_store.insert(index, package.data);
    }
    step.received = m_counter;
    step.total = m_total;
    const bool complete = !package.subPackaged || (m_haveFirst && m_counter == m_total);
    step.kind = complete ? Step::Kind::Complete : Step::Kind::Progress;
    return step;
}

bool PictureTransfer::hasBegun() const
{
    return m_haveFirst || m_counter > 0;
}

void PictureTransfer::begin()
{
    m_received.clear();
    m_store.clear();
    m_counter = 0;
    m_haveFirst = false;
}

QList<quint16> PictureTransfer::missingPackages(int limit) const
{
    QList<quint16> missing;
    for (int index = 1; index <= m_total && missing.size() < limit; ++index) {
        if (!m_received.contains(quint16(index)))
            missing.append(quint16(index));
    }
    return missing;
}

QByteArray PictureTransfer::finish()
{
    // The store is keyed by number, so the picture is joined in numeric order.
    QByteArray joined;
    for (const QByteArray &part : std::as_const(m_store))
        joined.append(part);
    m_joined = joined;
    m_received.clear();
    m_counter = 0;
    m_haveFirst = false;
    return joined;
}

void PictureTransfer::renewStore()
{
    m_store.clear();
}

void PictureTransfer::resetForTest()
{
    *this = PictureTransfer();
}

QList<quint16> PictureTransfer::receivedPackages() const
{
    QList<quint16> indices(m_received.cbegin(), m_received.cend());
    std::sort(indices.begin(), indices.end());
    return indices;
}
