#pragma once

#include "platform/ui/Screen.h"

#include <optional>

class QPlainTextEdit;
class QWidget;

// The version screen of the More tab: the text resource "version.txt" in a
// framed text view that scrolls but cannot be edited.
class VEMVersionInformationView : public Screen
{
    Q_OBJECT
public:
    static constexpr char resourcePath[] = ":/version.txt";

    // path: where the text is read from (tests give another).
    explicit VEMVersionInformationView(const QString &path = QLatin1String(resourcePath), QWidget *parent = nullptr);

    void viewDidLoad() override;
    void onBack();

    QPlainTextEdit *versionTextView() const { return m_versionTextView; }
    QWidget *subView() const { return m_subView; }

    // The file's text as UTF-8; absent when it is missing, unreadable or not UTF-8.
    static std::optional<QString> readText(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_path;
    QWidget *m_subView = nullptr;
    QPlainTextEdit *m_versionTextView = nullptr;
};
