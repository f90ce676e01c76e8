/*
 * Builds the multimedia result screen from the answer it is given. viewDidLoad adds the vehicle,
 * date, time and count lines, and a list whose row 0 is the head and whose row n shows record n -
 * 1. A tap on a record row shows its picture. When the record has an "image" text, that is
 * decoded. Otherwise the picture is fetched from the service by the record's ID and GPS time under
 * a progress overlay, and shown if the screen still exists when the answer arrives.
 */
#include "stats/statistics/VEMMediaStatisticsView.h"

#include "common/VEMImageView.h"
#include "core/manager/AppMemoryData.h"
#include "core/service/SynchronousOperation.h"
#include "core/util/LooseValue.h"
#include "platform/ui/ProgressOverlay.h"
#include "stats/statistics/MediaCell.h"
#include "stats/statistics/StatisticsList.h"

#include <QLabel>

namespace {
constexpr int listY = 110;

// The text from a position on; a text too short for it stays whole.
QString from(const QString &text, int index)
{
    return text.size() <= index ? text : text.mid(index);
}

QString textOf(const QJsonObject &record, const char *key)
{
    return LooseValue::stringValue(record.value(QLatin1String(key)).toVariant());
}
} // namespace

VEMMediaStatisticsView::VEMMediaStatisticsView(const QJsonArray &data, const QString &startTime, const QString &endTime,
                                               QWidget *parent)
    : StatisticsResultScreen(parent)
    , m_data(data)
    , m_startTime(startTime)
    , m_endTime(endTime)
{
    setObjectName(QStringLiteral("VEMMediaStatisticsView"));
}

void VEMMediaStatisticsView::viewDidLoad()
{
    // This first call only makes the current-vehicle line; its label is not kept here.
    addLine();
    m_queryDate = addLine();
    m_queryTime = addLine();
    m_countLabel = addLine();
    // The date is the begin text's first eleven characters; the time line takes each text from its
    // 13th character on, or whole when it has twelve or fewer.
    m_queryDate->setText(tr("查询日期:") + m_startTime.left(11));
    m_queryTime->setText(tr("查询时间:") + QStringLiteral("%1 - %2").arg(from(m_startTime, 12), from(m_endTime, 12)));
    // The count is the records alone, without the head row.
    m_countLabel->setText(tr("合计: %1").arg(m_data.size()));
    auto *list = new StatisticsList(
        new MediaCell, [this] { return numberOfRows(); },
        [this](QWidget *cell, int row) { fillCell(static_cast<MediaCell *>(cell), row); });
    connect(list, &StatisticsList::rowTapped, this, &VEMMediaStatisticsView::didSelectRow);
    setList(list, listY);
}

MediaCell *VEMMediaStatisticsView::cellForRow(int row)
{
    // The list exists only after viewDidLoad, so asking for a cell loads the view first.
    loadViewIfNeeded();
    return static_cast<MediaCell *>(tableView()->cellForRow(row));
}

void VEMMediaStatisticsView::fillCell(MediaCell *cell, int row) const
{
    if (row == 0) {
        cell->setKind(StatisticsCell::Kind::Head);
        cell->setTexts({ tr("拍照时间"), tr("纬度"), tr("经度") });
        return;
    }
    cell->setRecord(m_data.at(row - 1).toObject());
}

void VEMMediaStatisticsView::didSelectRow(int row)
{
    // The head row (0) and any row past the records do nothing.
    if (row <= 0 || row > m_data.size())
        return;
    const QJsonObject record = m_data.at(row - 1).toObject();
    if (record.contains(QLatin1String("image"))) {
        showImage(textOf(record, "image"));
        return;
    }
    const std::optional<CarMsgEntity> car = AppMemoryData::sharedInstance().carMsg();
    // Without a car message the terminal ID and host are empty, and the fetch is still made.
    const QString terminalId = car ? car->TerminalID : QString();
    const QString serverHost = car ? car->DBHost : QString();
    const QString mmId = textOf(record, "ID");
    const QString gpsTime = textOf(record, "GPSTime");
    m_HUD = new ProgressOverlay(this);
    // Guarded pointer: if the screen is deleted while fetching, the completion drops the image.
    QPointer<VEMMediaStatisticsView> self(this);
    m_HUD->showWhileExecuting(
        [terminalId, serverHost, mmId, gpsTime]() -> QString {
            const std::optional<QJsonObject> answer
                = SynchronousOperation::sharedInstance().getMultiMedia4getMultiMediaList(terminalId, serverHost, mmId,
                                                                                         gpsTime);
            // No answer, or no "Img" in it, gives an empty text, which opens an empty picture
            // view.
            return answer ? LooseValue::stringValue(answer->value(QLatin1String("Img")).toVariant()) : QString();
        },
        [self](const QString &image) {
            if (self)
                self->showImage(image);
        });
}

void VEMMediaStatisticsView::showImage(const QString &base64)
{
    // A missing or unreadable picture still opens the view, empty.
    const QImage image = QImage::fromData(QByteArray::fromBase64(base64.toLatin1()));
    auto *view = new VEMImageView(image);
    // Each tap opens a new view; only the last one made is tracked.
    m_imageView = view;
    view->show();
}
