#pragma once

#include "core/manager/GuardedFields.h"

#include <QByteArray>
#include <QImage>

// The last picture received from the terminal, one instance in memory only.
// Safe from any thread.
class PictureImageManage
{
public:
    static PictureImageManage &sharedInstance();
    void resetForTest() { m_fields.reset(); }

    // Null image: none.
    QImage pictureImage() const { return m_fields.get(&Fields::pictureImage); }
    void setPictureImage(const QImage &value) { m_fields.set(&Fields::pictureImage, value); }
    quint64 multimediaId() const { return m_fields.get(&Fields::multimediaId); }
    void setMultimediaId(quint64 value) { m_fields.set(&Fields::multimediaId, value); }
    QByteArray imageData() const { return m_fields.get(&Fields::imageData); }
    void setImageData(const QByteArray &value) { m_fields.set(&Fields::imageData, value); }

private:
    PictureImageManage() = default;
    struct Fields
    {
        QImage pictureImage;
        quint64 multimediaId = 0;
        QByteArray imageData;
    };
    GuardedFields<Fields> m_fields;
};
