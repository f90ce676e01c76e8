#pragma once

#include <QList>
#include <QWidget>

class QLabel;

// A row of a statistics list: labels side by side in columns of given
// widths (the last takes the rest), black system font 14 on white, with a
// thin line below. The head row of a list is drawn on a light blue band in
// bold, the total row in bold.
class StatisticsCell : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Head, Record, Total };

    // columnWidths: the widths of all columns but the last, in points.
    StatisticsCell(const QList<int> &columnWidths, int columns, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    // The column's label (null outside the columns).
    QLabel *column(int index) const;
    // Sets every column's text in order; missing ones are emptied.
    void setTexts(const QStringList &texts);
    QStringList texts() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<int> m_widths;
    QList<QLabel *> m_labels;
    Kind m_kind = Kind::Record;
};
