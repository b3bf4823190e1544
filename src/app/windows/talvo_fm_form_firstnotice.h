// The first-run notice: what to check when converting CSV or Excel files.
#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;

class TConverterFirstNotice : public QDialog {
    Q_OBJECT
public:
    // Builds, shows modally and frees the notice; true when "Show next
    // time" was ticked when it closed.
    static bool Show();
    // The lines of the notice text (mini-HTML).
    static QStringList NoticeLines();
    // The size of the notice for a main window of `mainSize` (300 x 200
    // without a main window).
    static QSize NoticeSize(const QSize* mainSize);

    explicit TConverterFirstNotice(QWidget* parent = nullptr);
    void btOpenGuideClick();

    QScrollArea* ScrollBox = nullptr;
    QLabel* memo = nullptr;
    QWidget* Layout1 = nullptr;
    QCheckBox* ckShowNextTime = nullptr;
    QPushButton* btOpenGuide = nullptr;
    QPushButton* btCloseForm = nullptr;
};
