// The main window's translation: which text each id of the language file
// replaces, putting the designed texts back before a language is applied,
// and the Language menu.
#include "app/windows/talvo_fm_form_main.h"

#include "app/Translator.h"
#include "app/app.h"
#include "app/settings_helper.h"
#include "formats/CSVParser.h"
#include "model/ParsedTransactionColumnNames.h"
#include "model/utils_file.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>

namespace {

const QString kSectionName = QStringLiteral("TfmMain");

// What an id's text goes to.
enum class TTextTarget : uint8_t {
    Control,       // the text of a button, label, check box, menu or menu item
    MainTab,       // the caption of a page of the main tab control
    Transactions,  // the word of the transactions tab (process-wide) and its caption
    Caption,       // a column caption of the grid (process-wide)
    SaveError,     // the message of a file that cannot be written (process-wide)
    AutoProfile,   // the first item of the profile list, put in brackets (process-wide)
    OpenTitle,     // the title of the open dialog
    SaveTitle,     // the title of the save dialog
};

struct TTextId {
    quint16 Id;
    TTextTarget Target;
    const char* Control;     // object name, for Control and MainTab
    TColumnCaption Caption;  // for Caption
};

constexpr TTextId Ctl(quint16 id, const char* name) { return {id, TTextTarget::Control, name, ccCount}; }
constexpr TTextId Tab(quint16 id, const char* name) { return {id, TTextTarget::MainTab, name, ccCount}; }
constexpr TTextId Col(quint16 id, TColumnCaption c) { return {id, TTextTarget::Caption, nullptr, c}; }
constexpr TTextId Other(quint16 id, TTextTarget t) { return {id, t, nullptr, ccCount}; }

// The ids of the section "TfmMain". An id not listed changes nothing.
constexpr TTextId kTextIds[] = {
    Ctl(10003, "btBrowse"),
    Other(10015, TTextTarget::Transactions),
    Tab(10016, "tsSource"),
    Col(10017, ccRow),
    Col(10018, ccAccountName),
    Col(10019, ccDate),
    Col(10020, ccIn),
    Col(10021, ccOut),
    Col(10022, ccAmount),
    Col(10023, ccNotes),
    Ctl(10029, "mnFile"),
    Ctl(10038, "mnHelp"),
    Other(10043, TTextTarget::OpenTitle),
    Other(10044, TTextTarget::SaveTitle),
    Ctl(10046, "mnCheckForUpdates"),
    Col(10052, ccFileName),
    Col(10053, ccUniqueTransID),
    Col(10062, ccCheckNum),
    Other(10063, TTextTarget::SaveError),
    Col(10064, ccDebitCredit),
    Col(10067, ccAccountNumber),
    Col(10068, ccBalance),
    Col(10069, ccCurrency),
    Col(10070, ccAccountType),
    Col(10073, ccMemo),
    Col(10074, ccCleared),
    Col(10075, ccAddress),
    Col(10076, ccCategory),
    Col(10077, ccReimburse),
    Col(10078, ccInvestmentAction),
    Col(10079, ccSecurityName),
    Col(10080, ccPrice),
    Col(10081, ccQuantity),
    Col(10082, ccCommission),
    Ctl(10084, "ckOpenAfterSave"),
    Ctl(10205, "mnChangeAmountSign"),
    Ctl(10207, "btReviewMapping"),
    Ctl(10208, "btPasteFromClipboard"),
    Tab(10410, "tsIssues"),
    Ctl(10415, "rbOutDot"),
    Ctl(10416, "rbOutComma"),
    Ctl(10417, "laAmountFormat"),
    Ctl(10418, "laSharesFormat"),
    Other(10421, TTextTarget::AutoProfile),
    Ctl(10422, "laInputDateFormat"),
    Ctl(10423, "laSetYear"),
    Col(10424, ccDeposit),
    Col(10425, ccWithdrawal),
    Col(10426, ccPayee),
    Col(10427, ccReference),
    Ctl(10436, "btSave"),
    Ctl(10438, "laOutputEncoding"),
    Tab(10462, "tsRenamings"),
    Ctl(10463, "laEncoding"),
};

const TTextId* FindTextId(quint16 id)
{
    for (const TTextId& t : kTextIds)
        if (t.Id == id)
            return &t;
    return nullptr;
}

// The process-wide texts as the program starts with them, taken once:
// a later window must not take a translation for the design.
struct TProgramTexts {
    QString Transactions;
    QString SaveError;
    QString AutoProfile;
};
const TProgramTexts& ProgramTexts()
{
    static const TProgramTexts texts{sTransactions(), SCannotSaveToThisFile, AutoProfileName()};
    return texts;
}

QString ControlText(QObject* o)
{
    if (auto* b = qobject_cast<QAbstractButton*>(o))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(o))
        return l->text();
    if (auto* m = qobject_cast<QMenu*>(o))
        return m->title();
    if (auto* a = qobject_cast<QAction*>(o))
        return a->text();
    return {};
}

void SetControlText(QObject* o, const QString& text)
{
    if (auto* b = qobject_cast<QAbstractButton*>(o))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(o))
        l->setText(text);
    else if (auto* m = qobject_cast<QMenu*>(o))
        // A menu keeps an accelerator letter in every language: the first
        // letter when the text marks none.
        m->setTitle(text.contains(u'&') || text.isEmpty() ? text : u'&' + text);
    else if (auto* a = qobject_cast<QAction*>(o))
        a->setText(text);
}

}  // namespace

// ------------------------------------------------------------------ translator

void TfmMain::InitTranslation()
{
    // The designed texts, before any language replaces them.
    ProgramTexts();
    for (const TTextId& t : kTextIds) {
        switch (t.Target) {
        case TTextTarget::Control:
            if (QObject* o = findChild<QObject*>(QString::fromLatin1(t.Control)))
                FDesignTexts.insert(t.Id, ControlText(o));
            break;
        case TTextTarget::MainTab:
            if (auto* page = findChild<QWidget*>(QString::fromLatin1(t.Control)))
                FDesignTexts.insert(t.Id, tcMain->tabText(tcMain->indexOf(page)));
            break;
        case TTextTarget::OpenTitle: FDesignTexts.insert(t.Id, FOpenDialog.Title); break;
        case TTextTarget::SaveTitle: FDesignTexts.insert(t.Id, FSaveDialogTitle); break;
        default: break;  // process-wide texts: ProgramTexts
        }
    }

    SetTranslatorAppName(MyApp().Name());
    TVantrelTranslator& tr = Translator();
    const QString language = AppStorage().ReadString(QStringLiteral("language"), tr.Language());
    if (language != tr.Language())
        tr.SetLanguage(language);
    // Language files lie beside the maker-wide settings file; without that
    // file there is no folder to look in (never the root).
    const QString folder = CompanyStorage().StorageFolder();
    if (!folder.isEmpty())
        AddTranslatorPath(folder);
    tr.Translate(this);
}

void TfmMain::DoneTranslation()
{
    Translator().RemoveForm(this);
}

QString TfmMain::GetTranslateSectionName()
{
    return kSectionName;
}

void TfmMain::RestoreDesignTexts()
{
    FTranslating = true;  // the texts below are applied like translated ones
    const TProgramTexts& p = ProgramTexts();
    for (const TTextId& t : kTextIds) {
        switch (t.Target) {
        case TTextTarget::Transactions: Translate(t.Id, p.Transactions); break;
        case TTextTarget::SaveError: SCannotSaveToThisFile = p.SaveError; break;
        case TTextTarget::AutoProfile: SetAutoProfileName(p.AutoProfile); break;
        case TTextTarget::Caption: TransactionColumnCaption(t.Caption) = DefaultColumnCaption(t.Caption); break;
        default:
            if (FDesignTexts.contains(t.Id))
                Translate(t.Id, FDesignTexts.value(t.Id));
            break;
        }
    }
}

void TfmMain::Translate(quint16 iKey, const QString& value)
{
    // The first line of a translation puts every designed text back, so
    // that what this language does not translate reads as designed, not
    // as the language before.
    if (!FTranslating)
        RestoreDesignTexts();
    const TTextId* t = FindTextId(iKey);
    if (!t)
        return;
    switch (t->Target) {
    case TTextTarget::Control:
        if (QObject* o = findChild<QObject*>(QString::fromLatin1(t->Control)))
            SetControlText(o, value);
        break;
    case TTextTarget::MainTab:
        if (auto* page = findChild<QWidget*>(QString::fromLatin1(t->Control)))
            tcMain->setTabText(tcMain->indexOf(page), value);
        break;
    case TTextTarget::Transactions:
        sTransactions() = value;
        tcMain->setTabText(tcMain->indexOf(tsTransactions), value);
        break;
    case TTextTarget::Caption: TransactionColumnCaption(t->Caption) = value; break;
    case TTextTarget::SaveError: SCannotSaveToThisFile = value; break;
    case TTextTarget::AutoProfile: SetAutoProfileName(u'[' + value + u']'); break;
    case TTextTarget::OpenTitle: FOpenDialog.Title = value; break;
    case TTextTarget::SaveTitle: FSaveDialogTitle = value; break;
    }
}

void TfmMain::PostTranslate()
{
    // A language without lines for this window gives the designed texts.
    if (!FTranslating)
        RestoreDesignTexts();
    FTranslating = false;
}

// ------------------------------------------------------------------ Language menu

void TfmMain::mnLanguageClick()
{
    if (FLanguageMenuBuilt)
        return;
    FLanguageMenuBuilt = true;
    QStringList languages;
    TVantrelTranslator::FillAvailableLanguages(languages);
    const QString current = Translator().Language();
    for (const QString& line : languages) {
        const qsizetype eq = line.indexOf(u'=');
        const QString code = line.left(eq);
        QAction* item = mnLanguage->addAction(code + QStringLiteral(" - ") + line.mid(eq + 1));
        item->setData(code);
        item->setStatusTip(code);
        item->setCheckable(true);
        item->setChecked(code.compare(current, Qt::CaseInsensitive) == 0);
        connect(item, &QAction::triggered, this, [this, item] {
            if (Busy())
                item->setChecked(!item->isChecked());  // refused: the mark stays where it was
            else
                RunCommand([this, item] { mnLanguageItemClick(item); });
        });
    }
}

void TfmMain::mnLanguageItemClick(QAction* item)
{
    const QString code = item->data().toString();
    TVantrelTranslator& tr = Translator();
    if (code == tr.Language()) {
        // The click has toggled the item; the current language stays.
        item->setChecked(!item->isChecked());
        return;
    }
    for (QAction* a : mnLanguage->actions())
        if (a->isChecked())
            a->setChecked(false);
    item->setChecked(true);
    tr.SetLanguage(code);
    AppStorage().WriteString(QStringLiteral("language"), tr.Language());

    // What shows a translated text outside the controls is built again at
    // once: the profile list (its first item) and the grid's columns.
    TConverter& c = *FConverter;
    c.UpdateMappingsList(c.ProfileName);
    UpdateProfileBox();
    tsOutputChange();
    if (c.transactions.Count() > 0)
        tcMain->setTabText(tcMain->indexOf(tsTransactions),
                           sTransactions() + QStringLiteral(" (%1)").arg(c.transactions.Count()));
}
