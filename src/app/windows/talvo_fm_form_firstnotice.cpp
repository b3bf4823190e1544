/*
 * Builds and shows a modal notice that lists what to check when converting CSV or Excel files. The
 * notice links to a sample file and has a button that opens the manual. Show finds the main window
 * and sizes the dialog from it. It fills the label with the HTML lines from NoticeLines, centres
 * the dialog over the main window, runs it modally and returns the state of the "Show next time"
 * box. Links in the text are handed to OpenURL rather than opened by the label.
 */
#include "app/windows/talvo_fm_form_firstnotice.h"

#include "app/UIUtils.h"
#include "app/app.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Returns the first top-level widget that is a QMainWindow, or null when there is none; with null
// the dialog has no parent and gets the 300 x 200 size.
QMainWindow* MainForm()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMainWindow*>(w))
            return m;
    return nullptr;
}

QString SampleFileURL()
{
    // The leading slash makes the relative path replace any path in the product URL while keeping
    // its scheme and host.
    return QUrl(MyApp().ProductURL()).resolved(QUrl(QStringLiteral("/downloads/qbj-sample.csv"))).toString();
}

}  // namespace

QStringList TConverterFirstNotice::NoticeLines()
{
    // Escaped because the address goes into the HTML twice, once as the link target and once as
    // the visible text.
    const QString sample = SampleFileURL().toHtmlEscaped();
    return {
        QStringLiteral("IMPORTANT! Please read below.") + QStringLiteral("<br/>"),
        QStringLiteral("When converting CSV or Excel files:") + QStringLiteral("<br/><ul>"),
        QStringLiteral("<li>") +
            QStringLiteral("Check dates - You can choose how dates are shown after parsing, you can adjust input "
                           "date format as output date format if applicable") +
            QStringLiteral("</li>"),
        QStringLiteral("<li>") +
            QStringLiteral("Look for any reported issues on the Issues tab and fix them. Use a sample CSV file at ") +
            QStringLiteral("<a href=\"") + sample + QStringLiteral("\">") + sample + QStringLiteral("</a>") +
            QStringLiteral(" as an example.") + QStringLiteral("</li>"),
        QStringLiteral("<li>") +
            QStringLiteral("Transactions tab shows data after parsing, click the Review Mapping button to reassign "
                           "columns") +
            QStringLiteral("</li>"),
        QStringLiteral("</ul>"),
        QStringLiteral("Before converting, make sure to set the following:") + QStringLiteral("<br/><ul>"),
        QStringLiteral("<li>") +
            QStringLiteral("Before importing into Quickbooks, backup your Quickbooks company file before importing") +
            QStringLiteral("</li>"),
        QStringLiteral("</ul>"),
    };
}

QSize TConverterFirstNotice::NoticeSize(const QSize* mainSize)
{
    if (!mainSize)
        return QSize(300, 200);
    // Integer arithmetic: a 1000 x 600 main window gives a 700 x 480 notice.
    return QSize(mainSize->width() * 7 / 10, mainSize->height() * 8 / 10);
}

TConverterFirstNotice::TConverterFirstNotice(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConverterFirstNotice"));
    setWindowTitle(QStringLiteral("Please read"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setWidgetResizable(true);
    ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(ScrollBox);
    auto* iv = new QVBoxLayout(inner);
    iv->setContentsMargins(10, 10, 10, 10);
    memo = new QLabel(inner);
    memo->setObjectName(QStringLiteral("memo"));
    // The notice's own fixed text, with one link.
    memo->setTextFormat(Qt::RichText);
    memo->setWordWrap(true);
    memo->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // The label does not open links itself; linkActivated below passes each one to OpenURL.
    memo->setOpenExternalLinks(false);
    memo->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(memo, &QLabel::linkActivated, this, [](const QString& link) { OpenURL(link); });
    iv->addWidget(memo);
    iv->addStretch(1);
    ScrollBox->setWidget(inner);
    v->addWidget(ScrollBox, 1);

    Layout1 = new QWidget(this);
    Layout1->setObjectName(QStringLiteral("Layout1"));
    Layout1->setFixedHeight(50);
    auto* h = new QHBoxLayout(Layout1);
    h->setContentsMargins(10, 0, 10, 0);
    ckShowNextTime = new QCheckBox(QStringLiteral("Show next time"), Layout1);
    ckShowNextTime->setObjectName(QStringLiteral("ckShowNextTime"));
    ckShowNextTime->setChecked(true);
    btOpenGuide = new QPushButton(QStringLiteral("Open Guide"), Layout1);
    btOpenGuide->setObjectName(QStringLiteral("btOpenGuide"));
    btOpenGuide->setAutoDefault(false);
    btCloseForm = new QPushButton(QStringLiteral("Close"), Layout1);
    btCloseForm->setObjectName(QStringLiteral("btCloseForm"));
    // Close is the default button, so Return closes the notice; Open Guide has autoDefault off so
    // it never takes that role.
    btCloseForm->setDefault(true);
    h->addWidget(ckShowNextTime);
    h->addStretch(1);
    h->addWidget(btOpenGuide);
    h->addWidget(btCloseForm);
    v->addWidget(Layout1);

    connect(btOpenGuide, &QPushButton::clicked, this, [this] { btOpenGuideClick(); });
    connect(btCloseForm, &QPushButton::clicked, this, &QDialog::accept);
    resize(640, 342);
}

void TConverterFirstNotice::btOpenGuideClick()
{
    OpenURL(MyApp().ManualURL());
}

bool TConverterFirstNotice::Show()
{
    QMainWindow* main = MainForm();
    TConverterFirstNotice dlg(main);
    dlg.setWindowTitle(MyApp().Caption());
    dlg.setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    QSize mainSize;
    if (main)
        mainSize = main->size();
    // The fixed size replaces the 640 x 342 set by the constructor.
    dlg.setFixedSize(NoticeSize(main ? &mainSize : nullptr));
    const QStringList lines = NoticeLines();
    // Rich text treats the newlines as spaces; the visible breaks come from the br and list tags
    // in the lines.
    dlg.memo->setText(lines.join(u'\n'));
    // The minimum height grows with the number of lines: the nine lines give 40 * 9 + 30 = 390
    // pixels, and the scroll area scrolls whatever the fixed dialog height cannot show.
    dlg.memo->setMinimumHeight(40 * int(lines.size()) + 30);
    if (main)
        dlg.move(main->geometry().center() - QPoint(dlg.width() / 2, dlg.height() / 2));
    dlg.exec();
    // Read after exec returns, while the dialog on the stack still exists; the box starts ticked,
    // so closing without touching it returns true.
    return dlg.ckShowNextTime->isChecked();
}
