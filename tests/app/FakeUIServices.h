// Scripted desktop services for tests: every call is recorded, and the
// answers come from queues the test fills beforehand. An empty queue
// answers like a cancelled dialog (mrNone, no file, no text). Install
// with TFakeUIServicesScope so the stand-in comes back at the end.
#pragma once

#include "app/UIServices.h"

#include <QList>
#include <QPair>
#include <QQueue>
#include <QString>
#include <QStringList>

class TFakeUIServices final : public IUIServices {
public:
    struct TBox {
        QString Text;
        bool Confirmation;
        QObject* Owner;  // the window the box belongs to; nullptr: the main window
    };
    struct TOpened {
        QString Target;
        bool IsAddress;
    };

    // Answers, taken in order.
    QQueue<int> BoxAnswers;
    QQueue<QStringList> OpenAnswers;
    QQueue<QString> SaveAnswers;
    // Prompt answers; a null QString answers Cancel.
    QQueue<QString> PromptAnswers;
    QString Clipboard;
    // Whether each OpenExternal succeeds; an empty queue answers true.
    QQueue<bool> OpenResults;

    // What was asked.
    QList<TBox> Boxes;
    QStringList OpenTitles;
    QStringList OpenFolders;
    QStringList OpenFileNamesProposed;  // the file name each open dialog proposed
    QList<bool> OpenMultiple;  // whether each open dialog took several files
    QStringList SaveProposals;
    QStringList Prompts;
    QList<TOpened> Opened;

    int MessageBox(const QString& text, bool confirmation, QObject* owner) override
    {
        Boxes.append({text, confirmation, owner});
        return BoxAnswers.isEmpty() ? mrNone : BoxAnswers.dequeue();
    }
    QStringList OpenFileNames(const QString& title, const QString& folder, const QString& fileName,
                              const QString&, bool multiple) override
    {
        OpenTitles.append(title);
        OpenFolders.append(folder);
        OpenFileNamesProposed.append(fileName);
        OpenMultiple.append(multiple);
        if (OpenAnswers.isEmpty())
            return {};
        QStringList l = OpenAnswers.dequeue();
        return multiple ? l : l.mid(0, 1);
    }
    QString SaveFileName(const QString&, const QString& fileName, const QString&) override
    {
        SaveProposals.append(fileName);
        return SaveAnswers.isEmpty() ? QString() : SaveAnswers.dequeue();
    }
    bool PromptText(const QString&, const QString& label, QString& value) override
    {
        Prompts.append(label);
        if (PromptAnswers.isEmpty())
            return false;
        const QString a = PromptAnswers.dequeue();
        if (a.isNull())
            return false;
        value = a;
        return true;
    }
    QString ClipboardText() override { return Clipboard; }
    void SetClipboardText(const QString& text) override { Clipboard = text; }
    bool OpenExternal(const QString& target, bool isAddress) override
    {
        Opened.append({target, isAddress});
        return OpenResults.isEmpty() || OpenResults.dequeue();
    }

    // Texts of the message boxes shown so far.
    QStringList BoxTexts() const
    {
        QStringList l;
        for (const TBox& b : Boxes)
            l.append(b.Text);
        return l;
    }
};

// Installs a fake for the lifetime of the scope.
class TFakeUIServicesScope {
public:
    TFakeUIServicesScope() : FOld(SetUIServices(&Fake)) {}
    ~TFakeUIServicesScope() { SetUIServices(FOld); }
    TFakeUIServicesScope(const TFakeUIServicesScope&) = delete;
    TFakeUIServicesScope& operator=(const TFakeUIServicesScope&) = delete;
    TFakeUIServices Fake;

private:
    IUIServices* FOld;
};
