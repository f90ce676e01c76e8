#pragma once

#include "common/VEMImageView.h"
#include "platform/ui/ProgressOverlay.h"
#include "stats/statistics/StatisticsResultScreen.h"

#include <QImage>
#include <QJsonArray>
#include <QPointer>
#include <QString>

class MediaCell;

// The pictures the terminal took in the queried period: when and where each
// was taken. A tap on a row shows its picture, from the record when the
// answer carried it, otherwise fetched from the web service each time.
class VEMMediaStatisticsView : public StatisticsResultScreen
{
    Q_OBJECT
public:
    // initWithData:StartTime:EndTime: the answer, and the begin and end texts sent.
    VEMMediaStatisticsView(const QJsonArray &data, const QString &startTime, const QString &endTime,
                           QWidget *parent = nullptr);

    QJsonArray data() const { return m_data; }
    QString startTime() const { return m_startTime; }
    QString endTime() const { return m_endTime; }

    QLabel *queryDate() const { return m_queryDate; }
    QLabel *queryTime() const { return m_queryTime; }
    QLabel *countLabel() const { return m_countLabel; }
    // The head and one row per record.
    int numberOfRows() const { return int(m_data.size()) + 1; }
    MediaCell *cellForRow(int row);
    // A tap on a row.
    void didSelectRow(int row);
    // The picture view shown last (null once closed) and the fetch's overlay.
    VEMImageView *imageView() const { return m_imageView; }
    ProgressOverlay *HUD() const { return m_HUD; }

    void viewDidLoad() override;

private:
    void fillCell(MediaCell *cell, int row) const;
    void showImage(const QString &base64);

    QJsonArray m_data;
    QString m_startTime;
    QString m_endTime;
    QLabel *m_queryDate = nullptr;
    QLabel *m_queryTime = nullptr;
    QLabel *m_countLabel = nullptr;
    QPointer<VEMImageView> m_imageView;
    QPointer<ProgressOverlay> m_HUD;
};
