// The about window: the program's name and version, the product page and
// the copyright notice.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;

class TfmAbout : public QDialog {
    Q_OBJECT
public:
    // Builds, shows modally and frees the about window.
    static void ShowForm();
    // "Copyright © " + the years from FirstYear to this year + the maker.
    static QString GetCopyright(int FirstYear);
    static QString GetCopyright(int FirstYear, int currentYear);

    explicit TfmAbout(QWidget* parent = nullptr);
    // Adds s as a line, and an empty line after it when asked.
    void addline(const QString& s, bool addblankline);
    // Opens the sender's hint (tool tip) as a web address, or the window's
    // caption when the hint is empty.
    void wwwClick(QWidget* Sender);

    QLabel* Image1 = nullptr;
    QPlainTextEdit* memo = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
};
