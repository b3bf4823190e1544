#include "app/windows/fm_form_about.h"

#include "app/UIUtils.h"
#include "app/app.h"
#include "model/rtl.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStyle>

namespace {

// A read-only memo that shows its text on the window's own background.
QPlainTextEdit* Memo(QWidget* parent, const char* name)
{
    // Clearing the Base colour and turning off the viewport's auto-fill together let the dialog's
    // own background show through the memo.
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(true);
    m->setFrameShape(QFrame::NoFrame);
    QPalette p = m->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    m->setPalette(p);
    m->viewport()->setAutoFillBackground(false);
    return m;
}

}  // namespace

void TfmAbout::wwwClick(QWidget* Sender)
{
    // A null Sender or an empty tool tip falls back to the window title as the address to open.
    const QString hint = Sender ? Sender->toolTip() : QString();
    OpenURL(hint.isEmpty() ? windowTitle() : hint);
}

QString TfmAbout::GetCopyright(int FirstYear, int currentYear)
{
    QString years = QString::number(FirstYear);
    // Equal years, or a current year earlier than the first, give the first year alone; a later
    // current year gives a range joined by a hyphen.
    if (currentYear > FirstYear)
        years += u'-' + QString::number(currentYear);
    return QStringLiteral("Copyright \u00A9 ") + years + QStringLiteral(" Brivent");
}

QString TfmAbout::GetCopyright(int FirstYear)
{
    // The one-argument form takes this year from rtl::CurrentYear.
    return GetCopyright(FirstYear, rtl::CurrentYear());
}

TfmAbout::TfmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(QStringLiteral("About"));
    auto* g = new QGridLayout(this);
    g->setContentsMargins(16, 16, 16, 16);
    g->setHorizontalSpacing(16);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    memo = Memo(this, "memo");
    memo->setMinimumSize(425, 121);
    Memo1 = Memo(this, "Memo1");
    Memo1->setMinimumSize(425, 161);
    g->addWidget(Image1, 0, 0, 2, 1, Qt::AlignTop);
    g->addWidget(memo, 0, 1);
    g->addWidget(Memo1, 1, 1);
    g->setColumnStretch(1, 1);
    g->setRowStretch(1, 1);
    resize(514, 323);
}

void TfmAbout::addline(const QString& s, bool addblankline)
{
    memo->appendPlainText(s);
    if (addblankline)
        memo->appendPlainText(QString());
}

void TfmAbout::ShowForm()
{
    // Takes the first top-level QMainWindow as parent; when there is none, the dialog has no
    // parent and is not centred below.
    QMainWindow* main = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if ((main = qobject_cast<QMainWindow*>(w)))
            break;
    TfmAbout dlg(main);
    dlg.addline(MyApp().Caption(), true);
    dlg.addline(MyApp().ProductURL(), true);
    dlg.addline(GetCopyright(2008), true);
    if (main)
        dlg.move(main->geometry().center() - QPoint(dlg.width() / 2, dlg.height() / 2));
    dlg.exec();
}
