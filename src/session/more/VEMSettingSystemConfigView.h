#pragma once

#include "platform/ui/ActionSheet.h"
#include "platform/ui/Screen.h"

#include <QPointer>

class ImageButton;
class QLabel;

// Chooses the server group every web-service call uses: "部标" (the standard
// group, HTTP) or "C 组" (SOAP). A choice is held until OK writes the group's
// label and its configured base address into the settings; OK and cancel both
// turn automatic login off and return. The screen has no working back button.
class VEMSettingSystemConfigView : public Screen
{
    Q_OBJECT
public:
    explicit VEMSettingSystemConfigView(QWidget *parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void selectConfig();
    void saveConfig();
    void cancelConfig();
    // The sheet's answer: 0 "部标", 1 "C 组", anything else changes nothing.
    void clickedButtonAtIndex(int buttonIndex);

    QLabel *titleLable() const { return m_titleLable; }
    ImageButton *selectButton() const { return m_selectButton; }
    QLabel *selectButtonLabel() const { return m_selectButtonLabel; }
    ImageButton *okButton() const { return m_okButton; }
    ImageButton *cancelButton() const { return m_cancelButton; }
    // The address that OK would store.
    QString heldAddress() const { return m_address; }
    ActionSheet *actionSheet() const { return m_actionSheet; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void leave();

    QLabel *m_titleLable = nullptr;
    ImageButton *m_selectButton = nullptr;
    QLabel *m_selectButtonLabel = nullptr;
    ImageButton *m_okButton = nullptr;
    ImageButton *m_cancelButton = nullptr;
    QString m_address;
    QPointer<ActionSheet> m_actionSheet;
};
