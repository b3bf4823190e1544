// The column-mapping window, offscreen with the scripted desktop
// services: its rows on the IIF and QBJ tabs, the profile box and name,
// Save and Cancel, the split rows, the preview and the stored geometry.
#include "app/windows/fm_form_csv_mapper.h"
#include "app/StoredList.h"

#include "app/Converter.h"
#include "app/ParsedTransactionView.h"
#include "app/FakeUIServices.h"
#include "app/settings_helper.h"
#include "formats/CSVFields.h"
#include "formats/CSVParser.h"
#include "model/ParsedTransactionColumnNames.h"
#include "model/rtl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "app/qt_print.h"
#include "app/windows/support/WindowTestSupport.h"
#include "app/windows/talvo_fm_form_main.h"

namespace {

// The single application of the window test support.
QApplication& App() { return TestApp(); }

// Runs `act` on the mapping window once it is up as the modal window.
void OnModalMapper(std::function<void(TfmCSVMapper*)> act)
{
    // This is called before DoCSVMapping, which then blocks in the window's modal loop. The timer
    // keeps firing inside that loop every 5 ms until the mapper is the active modal widget, then
    // stops, deletes itself once its handler has returned, and runs act once.
    auto* timer = new QTimer(&App());
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        auto* form = qobject_cast<TfmCSVMapper*>(QApplication::activeModalWidget());
        if (!form)
            return;
        timer->stop();
        timer->deleteLater();
        act(form);
    });
    timer->start(5);
}

// The grid's captions of an output context, with the column indexes set
// as the grid shows them.
QStringList SetGrid(TConvertToContext context)
{
    // CurrentConvertToContext is global state; MapperWindow's TearDown puts it back to toUnknown.
    CurrentConvertToContext = context;
    TParsedTransactionView::ClearHeader();
    return TParsedTransactionView::Header();
}

// Two balanced entries, each a debit line and a credit line of the same amount, under a header
// naming seven columns.
const QStringList kJournal = {
    QStringLiteral("Date,Entry,Account,Debit,Credit,Memo,Name"),
    QStringLiteral("01/02/2024,1,Checking,,100.00,Deposit,Acme"),
    QStringLiteral("01/02/2024,1,Sales,100.00,,Deposit,Acme"),
    QStringLiteral("01/03/2024,2,Rent,50.00,,March rent,Landlord"),
    QStringLiteral("01/03/2024,2,Checking,,50.00,March rent,Landlord"),
};

// Every row of the window: its label text and its input control.
struct TRowView {
    QString Label;
    QWidget* Control;
};
std::vector<TRowView> Rows(TfmCSVMapper& form)
{
    std::vector<TRowView> rows;
    // Each row is a widget in the scroll area's layout whose tag property holds its mapping tag;
    // MappingControl of that tag is the row's input.
    QLayout* l = form.findChild<QScrollArea*>(QStringLiteral("ScrollBox1"))->widget()->layout();
    for (int i = 0; i < l->count(); ++i) {
        QWidget* w = l->itemAt(i)->widget();
        // Layout items without a widget, such as spacers, are skipped.
        if (!w)
            continue;
        QWidget* control = form.MappingControl(w->property("tag").toInt());
        rows.push_back({w->findChild<QLabel*>()->text(), control});
    }
    return rows;
}
QStringList Labels(TfmCSVMapper& form)
{
    QStringList l;
    for (const TRowView& r : Rows(form))
        l.append(r.Label);
    return l;
}

// The drop-downs of the rows that map a grid column (the rows of the other
// settings have tags from mtReverseSign on).
struct TColumnRow {
    int Tag;
    QString Label;
    QComboBox* Box;
};
std::vector<TColumnRow> ColumnRows(TfmCSVMapper& form)
{
    std::vector<TColumnRow> rows;
    QLayout* l = form.findChild<QScrollArea*>(QStringLiteral("ScrollBox1"))->widget()->layout();
    for (int i = 0; i < l->count(); ++i) {
        QWidget* w = l->itemAt(i)->widget();
        // Items without a widget get mtReverseSign, so they are skipped along with the setting
        // rows; rows whose control is not a QComboBox are left out too.
        const int tag = w ? w->property("tag").toInt() : mtReverseSign;
        if (tag >= mtReverseSign)
            continue;
        if (auto* box = qobject_cast<QComboBox*>(form.MappingControl(tag)))
            rows.push_back({tag, w->findChild<QLabel*>()->text(), box});
    }
    return rows;
}

// The profile key of the field the grid lookup reaches by `role`.
QString FieldKeyOf(TColumnRole role)
{
    // The first field in CSVFields order with GridLookup set and this role gives the key.
    for (const TCSVFieldInfo& f : CSVFields())
        if (f.GridLookup && f.Role == role)
            return QString::fromUtf16(f.Key);
    // A readable text that shows up in the failure message when no field matches.
    return QStringLiteral("(no field in the grid lookup)");
}

// The role whose column index is `index`; crCount when none.
TColumnRole RoleAt(int index)
{
    // Searches the column-index table that SetGrid fills for the current context.
    for (int r = 0; r < crCount; ++r)
        if (TransactionColumnIndexes[r] == index)
            return TColumnRole(r);
    return crCount;
}

QComboBox* Box(TfmCSVMapper& form, int tag)
{
    return qobject_cast<QComboBox*>(form.MappingControl(tag));
}

void SelectText(QComboBox* box, const QString& text)
{
    // The asserts keep a missing box or text from setting index -1; they return from this helper
    // only.
    ASSERT_NE(box, nullptr);
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box->setCurrentIndex(i);
}

// Each case gets fresh reader settings, column indexes, settings stores in its own config folder
// and fake desktop services. TearDown drops the services before freeing the stores, then restores
// the global state and XDG_CONFIG_HOME.
class MapperWindow : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    std::unique_ptr<TFakeUIServicesScope> ui;

    void SetUp() override
    {
        App();
        rtl::ResetSettingsForTests();
        ResetCSVParserStateForTests();
        ResetColumnIndexes();
        qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
        InitStores("talvo");
        ui = std::make_unique<TFakeUIServicesScope>();
    }
    void TearDown() override
    {
        ui.reset();
        FreeStorages();
        ResetColumnIndexes();
        CurrentConvertToContext = toUnknown;
        if (oldXdg.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldXdg);
    }
    TFakeUIServices& Fake() { return ui->Fake; }

    QString ProfileFile(const QString& name) const
    {
        // The file a profile name maps to in the converter's mapping folder, with its extension.
        return AppStorage().ProfileFileName(TConverter::MappingFolder, name,
                                            TConverter::MappingExtension);
    }
    void StoreProfile(const QString& name, const TCSVConfig& c)
    {
        QString error;
        // ASSERT in a helper ends only the helper; the error text is printed with the failure.
        ASSERT_TRUE(SaveCSVConfig(c, ProfileFile(name), error)) << error.toStdString();
    }
    TCSVConfig Guess(const QStringList& lines, TConvertToContext context)
    {
        // Every guess here uses the date format M/D/Y, the same one the windows are prepared with.
        return GuessCSVConfig(lines, context, QStringLiteral("M/D/Y"));
    }
    // A window prepared as DoCSVMapping prepares it, not shown.
    std::unique_ptr<TfmCSVMapper> Open(const QStringList& lines, TConvertToContext context,
                                       const QString& profile = QString(),
                                       const TCSVConfig* config = nullptr)
    {
        const QStringList names = SetGrid(context);
        auto form = std::make_unique<TfmCSVMapper>();
        // Without an explicit config, the window starts from the guess for these lines.
        form->Prepare(lines, names, context, QStringLiteral("M/D/Y"),
                      config ? *config : Guess(lines, context), profile);
        return form;
    }
};

// ------------------------------------------------------------ rows

TEST_F(MapperWindow, RowsOfTheJournalTabsAndTheirDropDowns)
{
    // The QBJ context adds Account # and Account Type after Account Name; otherwise both journal
    // contexts show the same rows.
    const QStringList common = {"Date", "Entry No.", "Is adjustment?", "Account Name"};
    const QStringList tail = {"Debit", "Credit", "Memo", "Memo2", "Name (Payee/r)",
                              "Name (Payee/r)2", "Name Type", "Billable?", "Class",
                              "Multi-Account"};
    struct TCase {
        TConvertToContext Context;
        QStringList Labels;
    };
    const TCase cases[] = {
        {toQBJIIF, common + tail},
        {toQBJ, common + QStringList{"Account #", "Account Type"} + tail},
    };
    // Every drop-down offers Do not use, then the source's column names in file order.
    const QStringList source = {"Do not use", "Date", "Entry", "Account", "Debit",
                                "Credit", "Memo", "Name"};
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Context));
        auto form = Open(kJournal, c.Context);
        EXPECT_EQ(Labels(*form), c.Labels);
        for (const TRowView& r : Rows(*form)) {
            if (auto* box = qobject_cast<QComboBox*>(r.Control)) {
                QStringList items;
                for (int i = 0; i < box->count(); ++i)
                    items.append(box->itemText(i));
                EXPECT_EQ(items, source) << r.Label.toStdString();
            }
        }
        // The guess is on screen.
        EXPECT_EQ(Box(*form, TransactionColumnIndexes[crDate])->currentText(), "Date");
        EXPECT_EQ(Box(*form, TransactionColumnIndexes[crMoneyOut])->currentText(), "Debit");
        EXPECT_EQ(Box(*form, TransactionColumnIndexes[crMoneyIn])->currentText(), "Credit");
        // The statement settings have no row in the journal contexts, so MappingControl returns
        // null for them.
        EXPECT_EQ(form->MappingControl(mtReverseSign), nullptr);
        EXPECT_EQ(form->MappingControl(mtOutputAccountIIFType), nullptr);
        EXPECT_EQ(form->MappingControl(mtCurrency), nullptr);
    }
}

TEST_F(MapperWindow, DropDownsEditTheConfiguration)
{
    auto form = Open(kJournal, toQBJIIF);
    ASSERT_EQ(form->Config().AmountOutField, "Debit");
    // "Do not use" empties the field; a column name sets it.
    Box(*form, TransactionColumnIndexes[crMoneyOut])->setCurrentIndex(0);
    EXPECT_EQ(form->Config().AmountOutField, "");
    // Memo2 and Name2 are mapped crosswise, so each second row is shown to edit its own member.
    SelectText(Box(*form, TransactionColumnIndexes[crMemo2]), "Name");
    EXPECT_EQ(form->Config().Memo2Field, "Name");
    SelectText(Box(*form, TransactionColumnIndexes[crName2]), "Memo");
    EXPECT_EQ(form->Config().Name2Field, "Memo");
}

// In every output context each drop-down of a grid column edits exactly
// one field, the one of its column's role; a row that edits nothing means
// a field row left out of the grid lookup (or never added). The roles
// below are shown by some grids although no field stores them: their rows
// edit nothing, and the contexts the main window converts to show none.
TEST_F(MapperWindow, EveryColumnRowEditsItsOwnField)
{
    const TColumnRole withoutField[] = {crRate,       crAddress2,  crFees,  crInitiatedDate,
                                        crSettleDate, crTradeDate, crTicker};
    // Two source columns let every drop-down switch between First and Second.
    const QStringList lines = {"First,Second", "x,y"};
    // Every context from toCSV to toMT940, in enum order.
    for (int c = toCSV; c <= toMT940; ++c) {
        const auto context = TConvertToContext(c);
        SCOPED_TRACE(int(context));
        auto form = Open(lines, context);
        const std::vector<TColumnRow> rows = ColumnRows(*form);
        EXPECT_GE(rows.size(), 8u);
        for (const TColumnRow& r : rows) {
            SCOPED_TRACE(r.Label.toStdString());
            const TColumnRole role = RoleAt(r.Tag);
            // Every column row's tag must be the index of some role.
            ASSERT_LT(role, crCount);
            const bool noField = std::ranges::find(withoutField, role) != std::end(withoutField);
            EXPECT_FALSE(noField && (context == toQBJ || context == toQBJIIF));

            const TCSVConfig before = form->Config();
            // Switching to the other of the two columns always changes the selection, whatever the
            // row showed before.
            SelectText(r.Box, r.Box->currentText() == "First" ? "Second" : "First");
            QStringList changed;
            // Each field is compared through its pointer-to-member before and after the switch,
            // and every change is collected as key=value.
            for (const TCSVFieldInfo& f : CSVFields())
                if (before.*f.Member != form->Config().*f.Member)
                    changed.append(QString::fromUtf16(f.Key) + u'=' + form->Config().*f.Member);
            // A role without a field must change nothing; any other must change exactly its own
            // field, to the newly chosen column.
            if (noField)
                EXPECT_EQ(changed, QStringList());
            else
                EXPECT_EQ(changed, QStringList{FieldKeyOf(role) + u'=' + r.Box->currentText()});
        }
    }
}

TEST_F(MapperWindow, StoredColumnMissingFromTheSourceShowsDoNotUse)
{
    TCSVConfig c = Guess(kJournal, toQBJIIF);
    // Posted is not a column of the source.
    c.DateField = "Posted";
    c.MemoField = "memo";  // the reader finds columns without regard to case
    auto form = Open(kJournal, toQBJIIF, QString(), &c);
    // Index 0 is Do not use, while memo, differing only in letter case, finds the column Memo.
    EXPECT_EQ(Box(*form, TransactionColumnIndexes[crDate])->currentIndex(), 0);
    EXPECT_EQ(Box(*form, TransactionColumnIndexes[crMemo])->currentText(), "Memo");
}

TEST_F(MapperWindow, AccountDropDownsFollowMultiAccount)
{
    const QStringList lines = {"Date,Debit,Credit,Memo", "01/02/2024,10.00,,x",
                               "01/02/2024,,10.00,y"};
    // No column is named Account, so the guess leaves AccountField empty.
    auto form = Open(lines, toQBJ);
    ASSERT_TRUE(form->Config().AccountField.isEmpty());
    const int accountRows[] = {TransactionColumnIndexes[crAccountName],
                               TransactionColumnIndexes[crAccountNumber],
                               TransactionColumnIndexes[crAccountType]};
    for (int tag : accountRows) {
        // The drop-down is hidden, but its row's label stays visible.
        EXPECT_TRUE(form->MappingControl(tag)->isHidden()) << tag;
        EXPECT_FALSE(form->MappingControl(tag)->parentWidget()->findChild<QLabel*>()->isHidden());
    }
    auto* multi = qobject_cast<QCheckBox*>(form->MappingControl(mtMultiAccount));
    // Ticking Multi-Account writes YES and shows all three drop-downs.
    multi->setChecked(true);
    EXPECT_EQ(form->Config().Multiaccount, "YES");
    for (int tag : accountRows)
        EXPECT_FALSE(form->MappingControl(tag)->isHidden()) << tag;

    // Unticked again: a row that maps a column stays in sight.
    SelectText(Box(*form, TransactionColumnIndexes[crAccountName]), "Memo");
    // Unticking clears Multiaccount, yet the account-name row, now mapping Memo, stays visible.
    multi->setChecked(false);
    EXPECT_EQ(form->Config().Multiaccount, "");
    EXPECT_FALSE(form->MappingControl(TransactionColumnIndexes[crAccountName])->isHidden());
}

TEST_F(MapperWindow, SplitCountAddsAndRemovesRows)
{
    // S1, S2 and S3 are the split amount columns; SplitRowTag(k, part) addresses part of group k
    // counted from 0, and part 0 is the amount drop-down.
    const QStringList lines = {"Date,Amount,S1,C1,S2,C2,S3", "01/02/2024,10.00,4,a,6,b,0"};
    TCSVConfig c = Guess(lines, toIIF);
    c.SetSplitCount(3);
    c.SplitFields[0].AmountField = "S1";
    c.SplitFields[1].AmountField = "S2";
    c.SplitFields[2].AmountField = "S3";
    auto form = Open(lines, toIIF, QString(), &c);
    auto* spin = qobject_cast<QSpinBox*>(form->MappingControl(mtSplitCount));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->value(), 3);
    // The third group's amount drop-down shows S3 from the config.
    EXPECT_EQ(Box(*form, SplitRowTag(2, 0))->currentText(), "S3");
    EXPECT_TRUE(Labels(*form).contains("Split Category 3"));

    // Lowering to 1 shrinks SplitFields and removes all three controls of groups 1 and 2.
    spin->setValue(1);
    EXPECT_EQ(form->Config().SplitCount, 1);
    EXPECT_EQ(form->Config().SplitFields.size(), 1);
    EXPECT_NE(form->MappingControl(SplitRowTag(0, 2)), nullptr);
    for (int k = 1; k < 3; ++k)
        for (int part = 0; part < 3; ++part)
            EXPECT_EQ(form->MappingControl(SplitRowTag(k, part)), nullptr);
    EXPECT_FALSE(Labels(*form).contains("Split 2"));

    // Raised again, the groups come back empty.
    spin->setValue(2);
    EXPECT_EQ(form->Config().SplitCount, 2);
    // The new group shows Do not use and equals a default TSplitField in the config.
    EXPECT_EQ(Box(*form, SplitRowTag(1, 0))->currentIndex(), 0);
    EXPECT_EQ(form->Config().SplitFields[1], TSplitField());
    EXPECT_EQ(Labels(*form).filter("Split Memo").size(), 2);

    // The spin box stops at 100.
    spin->setValue(250);
    EXPECT_EQ(form->Config().SplitCount, 100);

    // A profile with fewer groups takes the extra rows away.
    spin->setValue(3);
    TCSVConfig one = c;
    one.SetSplitCount(1);
    StoreProfile("One", one);
    // The list is filled again by hand because One was stored after the window was prepared.
    TfmCSVMapper::UpdateMappingsList(QString(), form->findChild<QComboBox*>("CSVMappings"));
    SelectText(form->findChild<QComboBox*>("CSVMappings"), "One");
    // Loading One brings the count to 1, removes group 1 and keeps S1 in group 0.
    EXPECT_EQ(spin->value(), 1);
    EXPECT_EQ(form->MappingControl(SplitRowTag(1, 0)), nullptr);
    EXPECT_EQ(Box(*form, SplitRowTag(0, 0))->currentText(), "S1");
}

TEST_F(MapperWindow, OutputRowsOfTheIIFStatementContext)
{
    const QStringList lines = {"Date,Amount,Memo", "01/02/2024,10.00,x"};
    auto form = Open(lines, toIIF);
    auto* type = Box(*form, mtOutputAccountIIFType);
    ASSERT_NE(type, nullptr);
    QStringList items;
    for (int i = 0; i < type->count(); ++i)
        items.append(type->itemText(i));
    // The IIF account type offers an empty item first, so index 2 is BANK.
    EXPECT_EQ(items, (QStringList{"", "General", "BANK", "CCARD"}));
    type->setCurrentIndex(2);
    EXPECT_EQ(form->Config().OutputAccountIIFType, "BANK");
    // The output account name and the reverse-sign tick write into the config as soon as they
    // change.
    qobject_cast<QLineEdit*>(form->MappingControl(mtOutputAccountName))->setText("Checking");
    EXPECT_EQ(form->Config().OutputAccountName, "Checking");
    qobject_cast<QCheckBox*>(form->MappingControl(mtReverseSign))->setChecked(true);
    EXPECT_EQ(form->Config().ChangeAmountSign, "YES");
    // There is no currency row here.
    EXPECT_EQ(form->MappingControl(mtCurrency), nullptr);
}

// ------------------------------------------------------------ profile box and name

TEST_F(MapperWindow, ProposedNameAndSaveEnabling)
{
    auto form = Open(kJournal, toQBJIIF);
    auto* ed = form->findChild<QLineEdit*>("edProfile");
    auto* save = form->findChild<QPushButton*>("btOk");
    // A fresh window proposes Mapping1; Save is enabled only while the name is not blank, and
    // ProfileName returns it trimmed.
    EXPECT_EQ(ed->text(), "Mapping1");
    EXPECT_TRUE(save->isEnabled());
    ed->setText("   ");
    EXPECT_FALSE(save->isEnabled());
    ed->setText(" Bank ");
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(form->ProfileName(), "Bank");

    // With Mapping1 stored, "[auto]" proposes Mapping2 and guesses again.
    StoreProfile("Mapping1", Guess(kJournal, toQBJIIF));
    auto* box = form->findChild<QComboBox*>("CSVMappings");
    // UpdateMappingsList puts [auto] first and selects the name passed in.
    TfmCSVMapper::UpdateMappingsList("Mapping1", box);
    EXPECT_EQ(box->itemText(0), "[auto]");
    EXPECT_EQ(box->currentText(), "Mapping1");
    // Date is first set to Do not use, so finding Date again after choosing [auto] proves the
    // guess ran anew.
    Box(*form, TransactionColumnIndexes[crDate])->setCurrentIndex(0);
    box->setCurrentIndex(0);
    EXPECT_EQ(ed->text(), "Mapping2");
    EXPECT_EQ(form->Config().DateField, "Date");
    EXPECT_EQ(Box(*form, TransactionColumnIndexes[crDate])->currentText(), "Date");
}

TEST_F(MapperWindow, MappingNameOfAProfileBox)
{
    QComboBox box;
    // An empty box and item 0 both count as no profile and give an empty name.
    EXPECT_EQ(TfmCSVMapper::GetMappingName(&box), "");  // nothing selected
    box.addItems({"[auto]", "Bank", "Card"});
    box.setCurrentIndex(0);
    EXPECT_EQ(TfmCSVMapper::GetMappingName(&box), "");  // the guess
    TfmCSVMapper::SetMappingName(&box, "Card");
    EXPECT_EQ(TfmCSVMapper::GetMappingName(&box), "Card");
    // Not listed, another letter case, or item 0: the selection stays.
    for (const char* name : {"Other", "bank", "[auto]", ""}) {
        TfmCSVMapper::SetMappingName(&box, name);
        EXPECT_EQ(box.currentIndex(), 2) << name;
    }
    TfmCSVMapper::SetMappingName(&box, "Bank");
    EXPECT_EQ(TfmCSVMapper::GetMappingName(&box), "Bank");
    // A null box gives an empty name, and SetMappingName accepts one as well.
    EXPECT_EQ(TfmCSVMapper::GetMappingName(nullptr), "");
    TfmCSVMapper::SetMappingName(nullptr, "Bank");
}

TEST_F(MapperWindow, ChoosingAProfileLoadsIt)
{
    TCSVConfig stored = Guess(kJournal, toQBJIIF);
    // The stored profile swaps Memo and Name, so both drop-downs must change when it is chosen.
    stored.MemoField = "Name";
    stored.NameField = "Memo";
    StoreProfile("Swapped", stored);
    auto form = Open(kJournal, toQBJIIF);
    SelectText(form->findChild<QComboBox*>("CSVMappings"), "Swapped");
    // Choosing a profile copies its name into the name edit.
    EXPECT_EQ(form->findChild<QLineEdit*>("edProfile")->text(), "Swapped");
    EXPECT_EQ(form->Config().MemoField, "Name");
    EXPECT_EQ(Box(*form, TransactionColumnIndexes[crMemo])->currentText(), "Name");
    EXPECT_EQ(Box(*form, TransactionColumnIndexes[crPayee])->currentText(), "Memo");
}

TEST_F(MapperWindow, UnreadableProfileKeepsTheMapping)
{
    StoreProfile("Gone", Guess(kJournal, toQBJIIF));
    auto form = Open(kJournal, toQBJIIF);
    SelectText(Box(*form, TransactionColumnIndexes[crMemo]), "Name");
    const TCSVConfig before = form->Config();
    // The file goes away after the box was filled, so choosing the profile cannot load it.
    ASSERT_TRUE(QFile::remove(ProfileFile("Gone")));

    auto* box = form->findChild<QComboBox*>("CSVMappings");
    SelectText(box, "Gone");
    // Exactly one message names the profile, owned by the mapping window.
    ASSERT_EQ(Fake().Boxes.size(), 1);
    EXPECT_TRUE(Fake().Boxes[0].Text.contains("Gone")) << Fake().Boxes[0].Text.toStdString();
    EXPECT_EQ(Fake().Boxes[0].Owner, form.get());
    EXPECT_EQ(form->Config(), before);
    // The box falls back to item 0 while the edits, the proposed name and the config stay.
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(form->findChild<QLineEdit*>("edProfile")->text(), "Mapping1");
    EXPECT_EQ(Box(*form, TransactionColumnIndexes[crMemo])->currentText(), "Name");
}

// ------------------------------------------------------------ Save and Cancel

TEST_F(MapperWindow, SaveHandsBackTheEditedMappingWhichTheCallerStores)
{
    SetGrid(toQBJIIF);
    TCSVConfig config = Guess(kJournal, toQBJIIF);
    const TCSVConfig original = config;
    QString profile;
    OnModalMapper([](TfmCSVMapper* form) {
        SelectText(Box(*form, TransactionColumnIndexes[crMemo]), "Name");
        form->findChild<QLineEdit*>("edProfile")->setText("  Bank journal ");
        form->findChild<QPushButton*>("btOk")->click();
    });
    // On Save, DoCSVMapping returns true and writes the edited config and the trimmed name into
    // its arguments.
    ASSERT_TRUE(TfmCSVMapper::DoCSVMapping(kJournal, SetGrid(toQBJIIF), toQBJIIF, "M/D/Y", config,
                                           profile));
    EXPECT_EQ(profile, "Bank journal");
    EXPECT_EQ(config.MemoField, "Name");
    TCSVConfig expected = original;
    expected.MemoField = "Name";
    // Only MemoField differs from the guess.
    EXPECT_EQ(config, expected);

    // The main window stores it through the converter; the profile reader
    // gets the change back.
    TConverter converter;
    // The converter writes the profile file; reading it back gives the edit and the untouched
    // fields, with no message shown.
    ASSERT_TRUE(converter.ApplyReviewedMapping(config, profile));
    TCSVConfig back;
    QString error;
    ASSERT_TRUE(LoadCSVConfig(ProfileFile("Bank journal"), back, error));
    EXPECT_EQ(back.MemoField, "Name");
    EXPECT_EQ(back.AmountOutField, "Debit");
    EXPECT_TRUE(Fake().Boxes.isEmpty());
}

TEST_F(MapperWindow, CancelCloseAndEscapeChangeNothing)
{
    // Button1 is Cancel; the window's close and an Escape key press are the other two ways out.
    const std::function<void(TfmCSVMapper*)> closers[] = {
        [](TfmCSVMapper* f) { f->findChild<QPushButton*>("Button1")->click(); },
        [](TfmCSVMapper* f) { f->close(); },
        [](TfmCSVMapper* f) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(f, &esc);
        },
    };
    for (const auto& close : closers) {
        TCSVConfig config = Guess(kJournal, toQBJIIF);
        const TCSVConfig original = config;
        QString profile = "Kept";
        OnModalMapper([close](TfmCSVMapper* form) {
            Box(*form, TransactionColumnIndexes[crMoneyOut])->setCurrentIndex(0);
            form->findChild<QLineEdit*>("edProfile")->setText("Other");
            close(form);
        });
        // Each way out makes DoCSVMapping return false and leaves the config, the profile name and
        // the profile folder as they were.
        EXPECT_FALSE(TfmCSVMapper::DoCSVMapping(kJournal, SetGrid(toQBJIIF), toQBJIIF, "M/D/Y",
                                                config, profile));
        EXPECT_EQ(config, original);
        EXPECT_EQ(profile, "Kept");
        EXPECT_FALSE(QFile::exists(ProfileFile("Other")));
    }
}

TEST_F(MapperWindow, RefusedNamesKeepTheWindowOpenWithItsEdits)
{
    // The automatic name is set to another text, so both it and the default [auto] are refused in
    // any letter case, as are a slash and a leading dot.
    SetAutoProfileName("[automatisch]");
    const QString refused[] = {"[auto]", "[AUTO]", "[Automatisch]", "a/b", ".hidden"};
    auto form = Open(kJournal, toQBJIIF);
    form->show();
    SelectText(Box(*form, TransactionColumnIndexes[crMemo]), "Name");
    auto* ed = form->findChild<QLineEdit*>("edProfile");
    for (const QString& name : refused) {
        ed->setText(name);
        form->findChild<QPushButton*>("btOk")->click();
        EXPECT_TRUE(form->isVisible()) << name.toStdString();
        // The result is still 0 and the window stays visible, so the click did not accept it.
        EXPECT_EQ(form->result(), 0) << name.toStdString();
        ASSERT_EQ(Fake().Boxes.size(), 1) << name.toStdString();
        // The box is the mapping window's: it stays above it.
        EXPECT_EQ(Fake().Boxes[0].Owner, form.get()) << name.toStdString();
        // Cleared so each refused name is checked for its own single message.
        Fake().Boxes.clear();
        EXPECT_EQ(ed->text(), name);
    }
    // The mapping edit made before the attempts survives all of them.
    EXPECT_EQ(form->Config().MemoField, "Name");
    // Shown with show(), not exec, so the window is closed by hand.
    form->reject();
}

TEST_F(MapperWindow, SavingOverAnotherProfileAsksFirst)
{
    StoreProfile("Other", Guess(kJournal, toQBJIIF));
    StoreProfile("Mine", Guess(kJournal, toQBJIIF));
    auto form = Open(kJournal, toQBJIIF, "Mine");
    form->show();
    auto* ed = form->findChild<QLineEdit*>("edProfile");
    auto* save = form->findChild<QPushButton*>("btOk");
    EXPECT_EQ(ed->text(), "Mine");

    // The profile being edited is replaced without a question.
    save->click();
    // Saving under the name the window was opened with asks nothing.
    EXPECT_TRUE(Fake().Boxes.isEmpty());
    EXPECT_EQ(form->result(), QDialog::Accepted);

    form = Open(kJournal, toQBJIIF, "Mine");
    form->show();
    ed = form->findChild<QLineEdit*>("edProfile");
    save = form->findChild<QPushButton*>("btOk");
    ed->setText("Other");
    // The fake answers each confirmation with the next queued result: No keeps the window open
    // with the typed name, and the Yes below lets Save accept.
    Fake().BoxAnswers.enqueue(mrNo);
    save->click();
    ASSERT_EQ(Fake().Boxes.size(), 1);
    EXPECT_TRUE(Fake().Boxes[0].Confirmation);
    EXPECT_TRUE(Fake().Boxes[0].Text.contains("Other"));
    EXPECT_EQ(Fake().Boxes[0].Owner, form.get());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(ed->text(), "Other");

    Fake().BoxAnswers.enqueue(mrYes);
    save->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(MapperWindow, NoPendingEventRunsBeforeTheWindowIsModal)
{
    SetGrid(toQBJIIF);
    TCSVConfig config = Guess(kJournal, toQBJIIF);
    QString profile;
    bool mapperWasModal = false;
    bool ran = false;
    // A click queued before the window opens (a second click on "Review
    // Mapping") runs only once the window is modal, where it is blocked.
    QTimer::singleShot(0, &App(), [&] {
        ran = true;
        mapperWasModal = qobject_cast<TfmCSVMapper*>(QApplication::activeModalWidget()) != nullptr;
    });
    OnModalMapper([](TfmCSVMapper* form) { form->reject(); });
    TfmCSVMapper::DoCSVMapping(kJournal, SetGrid(toQBJIIF), toQBJIIF, "M/D/Y", config, profile);
    ASSERT_TRUE(ran);
    EXPECT_TRUE(mapperWasModal);
}

// ------------------------------------------------------------ preview

TEST_F(MapperWindow, PreviewShowsTheRowsAndLeavesTheCallersLinesAlone)
{
    // The reader drops leading empty lines; the caller's list keeps them.
    QStringList lines = {"", "  "};
    lines += kJournal;
    const QStringList original = lines;
    const TCSVConfig guess = Guess(kJournal, toQBJIIF);
    // The guess comes from the journal alone, not from the padded lines.
    auto form = Open(lines, toQBJIIF, QString(), &guess);
    // Not before the window is shown.
    WaitFor([] { return false; }, 700);
    auto* grid = form->findChild<QTableView*>("grid1");
    EXPECT_EQ(grid->model()->rowCount(), 0);
    // PreviewFinished stays false until the window has been shown.
    EXPECT_FALSE(form->PreviewFinished());

    form->show();
    ASSERT_TRUE(WaitFor([&] { return form->PreviewFinished(); }));
    ASSERT_EQ(grid->model()->columnCount(), 7);
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), "Account");
    // The header line gives the captions, so four data rows remain once the leading empty lines
    // are dropped.
    ASSERT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->model()->index(2, 5).data().toString(), "March rent");
    EXPECT_EQ(lines, original);
    EXPECT_EQ(form->windowTitle(), "CSV Mapper");
    form->reject();
}

TEST_F(MapperWindow, PictureForReview)
{
    auto form = Open(kJournal, toQBJIIF);
    form->show();
    ASSERT_TRUE(WaitFor([&] { return form->PreviewFinished(); }));
    // The finished preview is waited for so the picture shows the filled grid.
    EXPECT_FALSE(SaveScreenshot(form.get(), "csv_mapper").isEmpty());
    form->reject();
}

TEST_F(MapperWindow, PreviewRunsOnCopiesWhileTheProfileChanges)
{
    QStringList lines = {"Date,Entry,Account,Debit,Credit,Memo,Name"};
    // 3000 rows keep the preview running long enough for the profile to change while rows are
    // still being added.
    for (int i = 0; i < 3000; ++i)
        lines.append(QStringLiteral("01/02/2024,%1,Acc%1,%2.00,,Row %1,Payee").arg(i).arg(i % 97));
    TCSVConfig other = Guess(lines, toQBJIIF);
    // Another separator and no memo field make Other clearly different from the guess.
    other.CFieldSeparator = u';';
    other.MemoField.clear();
    StoreProfile("Other", other);
    auto form = Open(lines, toQBJIIF);
    auto* grid = form->findChild<QTableView*>("grid1");
    auto* box = form->findChild<QComboBox*>("CSVMappings");
    // The profile changes inside the preview's first batch of rows.
    QObject::connect(grid->model(), &QAbstractItemModel::rowsInserted, box,
                     [box] {
                         if (box->currentIndex() == 0)
                             box->setCurrentIndex(box->findText("Other"));
                     },
                     Qt::QueuedConnection);
    form->show();
    ASSERT_TRUE(WaitFor([&] { return form->PreviewFinished(); }));
    EXPECT_EQ(box->currentText(), "Other");
    // The config follows the new profile, but the grid still shows 7 comma-split columns and all
    // 3000 rows, so the running preview kept the lines and settings it started with.
    EXPECT_EQ(form->Config().CFieldSeparator, u';');
    EXPECT_EQ(grid->model()->columnCount(), 7);
    EXPECT_EQ(grid->model()->rowCount(), 3000);
    EXPECT_EQ(grid->model()->index(2999, 5).data().toString(), "Row 2999");
    form->reject();
}

TEST_F(MapperWindow, LongTextWidensItsColumnOnlyUpTo80Percent)
{
    const QStringList lines = {"Date,Memo,Debit", "01/02/2024," + QString(600, u'x') + ",1.00",
                               "01/02/2024,short,2.00"};
    auto form = Open(lines, toQBJIIF);
    form->show();
    ASSERT_TRUE(WaitFor([&] { return form->PreviewFinished(); }));
    auto* grid = form->findChild<QTableView*>("grid1");
    // The long memo may widen its column, but only to less than 80 percent of the grid; the date
    // column stays wider than a full date.
    EXPECT_LT(grid->columnWidth(1), 0.8 * grid->width());
    EXPECT_GT(grid->columnWidth(0), grid->fontMetrics().horizontalAdvance("01/02/2024"));
    form->reject();
}

// ------------------------------------------------------------ geometry

TEST_F(MapperWindow, GeometryIsCentredThenStoredThenBroughtOntoTheScreen)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    {
        auto form = Open(kJournal, toQBJIIF);
        // A first window fits the work area in height and is centred horizontally within 2 pixels.
        EXPECT_LE(form->height(), work.height());
        EXPECT_NEAR(form->x() + form->width() / 2, work.center().x(), 2);
        form->show();
        form->move(10, 20);
        form->resize(500, 400);
        // Rejecting stores place and size under the keys read below, with the scroll box width and
        // a maximized flag.
        form->reject();
    }
    TStorage& st = AppStorage();
    EXPECT_EQ(st.ReadInteger("formleftmapper", -1), 10);
    EXPECT_EQ(st.ReadInteger("formtopcsvmapper", -1), 20);
    EXPECT_EQ(st.ReadInteger("formwidthmapper", -1), 500);
    EXPECT_EQ(st.ReadInteger("formheightmapper", -1), 400);
    EXPECT_TRUE(st.ValueStored("formscrollboxwidth"));
    EXPECT_TRUE(st.ValueStored("formmaximizedcsvmapper"));
    {
        auto form = Open(kJournal, toQBJIIF);
        // The next window opens at the stored place and size.
        EXPECT_EQ(form->pos(), QPoint(10, 20));
        EXPECT_EQ(form->size(), QSize(500, 400));
    }

    struct TCase {
        QRect Stored;
        bool Centred;
    };
    // Each stored rectangle must end up inside the work area: the first two by moving or clipping,
    // the last two by falling back to a centred 640x480 window.
    const TCase cases[] = {
        {QRect(-50, -30, 500, 400), false},                   // to 0,0
        {QRect(5, 5, work.width() * 3, work.height() * 3), false},  // clipped
        {QRect(work.right() + 5000, 10, 500, 400), true},      // off every screen
        {QRect(10, 10, 40, 30), true},                         // too small to use
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(QString("%1,%2 %3x%4").arg(c.Stored.x()).arg(c.Stored.y())
                         .arg(c.Stored.width()).arg(c.Stored.height()).toStdString());
        st.WriteInteger("formleftmapper", c.Stored.x());
        st.WriteInteger("formtopcsvmapper", c.Stored.y());
        st.WriteInteger("formwidthmapper", c.Stored.width());
        st.WriteInteger("formheightmapper", c.Stored.height());
        auto form = Open(kJournal, toQBJIIF);
        const QRect r(form->pos(), form->size());
        EXPECT_TRUE(work.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        if (c.Centred)
            EXPECT_EQ(form->size(), QSize(640, 480));
        else
            EXPECT_GE(r.x(), 0);
    }
}

// ------------------------------------------------------------ from the main window

using ReviewMapping = WindowTest;

TEST_F(ReviewMapping, SavedMappingIsStoredSelectedAndApplied)
{
    auto w = MakeWindow();
    // The journal sample pasted from the fake clipboard gives 6 transactions.
    Fake().Clipboard = QString::fromUtf8(ReadFileBytes(AppData("journal.csv")));
    w->btPasteFromClipboard->click();
    ASSERT_EQ(w->Converter().transactions.Count(), 6);
    const QString file = AppStorage().ProfileFileName(TConverter::MappingFolder, "Reviewed",
                                                      TConverter::MappingExtension);

    // Cancelled: nothing is stored and the guess stays selected.
    OnModalMapper([](TfmCSVMapper* form) {
        form->findChild<QLineEdit*>("edProfile")->setText("Reviewed");
        form->reject();
    });
    // A cancelled window stores nothing and leaves the list at item 0.
    w->btReviewMapping->click();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(w->CSVMappings->currentIndex(), 0);

    OnModalMapper([](TfmCSVMapper* form) {
        EXPECT_EQ(form->findChild<QLineEdit*>("edProfile")->text(), "Mapping1");
        qobject_cast<QCheckBox*>(form->MappingControl(mtMultiAccount))->setChecked(true);
        SelectText(Box(*form, TransactionColumnIndexes[crMemo]), "Name");
        form->findChild<QLineEdit*>("edProfile")->setText(" Reviewed ");
        form->findChild<QPushButton*>("btOk")->click();
    });
    // Saving with Multi-Account ticked and Memo mapped to Name writes the profile under the
    // trimmed name, which the main window then selects.
    w->btReviewMapping->click();
    TCSVConfig back;
    QString error;
    ASSERT_TRUE(LoadCSVConfig(file, back, error));
    EXPECT_EQ(back.Multiaccount, "YES");
    EXPECT_EQ(back.MemoField, "Name");
    EXPECT_EQ(w->CSVMappings->currentText(), "Reviewed");
    // The transactions are read again through the new mapping: still 6, with the first memo as
    // expected.
    ASSERT_EQ(w->Converter().transactions.Count(), 6);
    EXPECT_EQ(w->Converter().transactions[0]->Memo(), "VENDOR/Acme Ltd");
    EXPECT_TRUE(Fake().Boxes.isEmpty());
}

}  // namespace
