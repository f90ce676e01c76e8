#pragma once

#include "control/remote/RemoteCommandTable.h"
#include "control/remote/RemoteFormRules.h"
#include "core/util/NotificationCenter.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class BECheckBox;
class ImageButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class Spinner;

// The form of a command dialog, of one of seven kinds (confirm, phone,
// picture, interval, upgrade, text, question). Its controls are found by
// their tags; changeInfoData() gathers them into info under the keys of the
// command. Its tag is the command's, set by the menu after creation. The
// picture form shows the progress of a running picture transfer for as long
// as it lives ("picturesInProgress").
class VEMRemoteContentView : public QWidget
{
    Q_OBJECT
public:
    using Kind = RemoteCommandTable::FormKind;

    VEMRemoteContentView(const QRect &frame, const QString &title, Kind kind, QWidget *parent = nullptr);
    ~VEMRemoteContentView() override;

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    Kind kind() const { return m_kind; }
    QString title() const { return m_title; }

    // The control of a tag, null when the form has none.
    QWidget *viewWithTag(int tag) const { return m_views.value(tag); }
    QLineEdit *textField(int tag) const;
    QPlainTextEdit *textView(int tag) const;
    QLabel *label(int tag) const;
    BECheckBox *checkBox(int tag) const;
    ImageButton *button(int tag) const;
    Spinner *indicator() const;
    // The confirm form's question.
    QLabel *confirmLabel() const { return m_confirmLabel; }

    // The texts of the text fields, views and labels, the states of the check boxes.
    RemoteFormRules::Texts texts() const;
    RemoteFormRules::Checks checks() const;
    void changeInfoData();
    QVariantMap info() const { return m_info; }

    // "picturesInProgress" with [received, total].
    void picturesInProgress(const Notification &notification);

    // The upgrade form's status line (label 1041), in the 13-point font. A
    // text longer than a line wraps and the form grows with it, up to
    // maximumStatusLines; past that the status scrolls.
    void setStatusText(const QString &text);
    QScrollArea *statusArea() const { return m_statusArea; }
    static constexpr int maximumStatusLines = 4;

Q_SIGNALS:
    // The form changed its height (the upgrade form's status grew or shrank).
    void formHeightChanged(int height);

private:
    void initUIWithTilte(const QString &title);
    void initUI1();
    void initUI2();
    void initUI3();
    void initUI4();
    void initUI5();
    void initUI6();
    QLineEdit *addTextField(int tag, const QRect &frame, const QString &placeholder);
    QPlainTextEdit *addTextView(int tag, const QRect &frame);
    QLabel *addLabel(const QRect &frame, const QString &text, Qt::Alignment alignment);
    // Four check boxes at y of the text and question forms, from firstTag.
    void addMessageFlags(int firstTag, int y);
    QList<BECheckBox *> addRadioGroup(int firstTag, const QStringList &titles, int y);
    void layoutUpgradeForm();
    void showHistoryImage();
    void showImage();
    void remember(int tag, QWidget *view);

    QString m_title;
    Kind m_kind;
    int m_tag = 0;
    QVariantMap m_info;
    QHash<int, QWidget *> m_views;
    QLabel *m_confirmLabel = nullptr;
    // The upgrade form: the status area at its top, the rows below it.
    static constexpr int statusTop = 5;
    static constexpr int statusHeight = 20;
    static constexpr int upgradeRowHeight = 25;
    QScrollArea *m_statusArea = nullptr;
    QList<QPair<QLabel *, QLineEdit *>> m_upgradeRows;
    int m_baseHeight = 0;
    NotificationObserver m_progressObserver;
};
