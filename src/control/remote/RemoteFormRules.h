#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <optional>

// The command forms' rules, without widgets: which input the dialog refuses
// on OK (with the alert it shows), how the controls of a form (found by their
// tags) become the keys of its info dictionary, and the texts the forms show.
class RemoteFormRules
{
public:
    RemoteFormRules() = delete;

    // The texts of a form's text fields and views, and the states of its check
    // boxes, by control tag.
    using Texts = QHash<int, QString>;
    using Checks = QHash<int, bool>;

    // Input refused on OK: the alert's title, message (may be empty) and button.
    struct Refusal
    {
        QString title;
        QString message;
        QString button;
    };
    // Absent when the form of that command tag may be sent.
    static std::optional<Refusal> validate(int tag, const Texts &texts);
    // What is wrong with a UDP port typed into the upgrade form (not digits,
    // or not from 1 to 65535); absent when it is a port.
    static std::optional<QString> udpPortProblem(const QString &text);

    // The info dictionary of a form of that command tag; other tags fill nothing.
    static QVariantMap infoFor(int tag, const Texts &texts, const Checks &checks);

    // The confirm form's question for a command title.
    static QString confirmText(const QString &title);
    // The picture form's progress: "%d/%d   %d%%" with the percentage cut to
    // a whole number (no division for a total of 0).
    static QString progressText(int received, int total);
};
