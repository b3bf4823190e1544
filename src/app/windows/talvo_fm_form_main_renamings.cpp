/*
 * Shows the renaming lists as editable two-column tables on the window's hidden Renamings tab, and
 * lets the user switch, save and save-as renaming profiles. TRenamingsModel is a thin table model
 * over one list of a shared TRenamings object: it reads cells with Cell and writes them with
 * SetCell, and it holds no copy of the data. TRenamingsPage builds its widgets into tsRenamings,
 * makes one model and view per entry of RenamingListTable, and hands the window callbacks to reach
 * it. Commands run through the window's RunCommand. PayeeCategoryViewDirty is set when the profile
 * changes and is cleared when the transactions are shown again on a return to the Entries tab. The
 * heights and widths of the category views are stored with the profile name.
 */
#include "app/windows/talvo_fm_form_main_renamings.h"

#include "app/UIServices.h"
#include "app/UIUtils.h"
#include "app/settings_helper.h"
#include "app/windows/talvo_fm_form_main.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// kProfileKey stores the selected profile name. The other two keys store the category view's
// height and the payee-category view's width; WriteSettings writes all three, and
// InitPayeeCategoryMappingViews reads back the two sizes.
const QString kProfileKey = QStringLiteral("CurrentRenamingProfile");
const QString kHeightKey = QStringLiteral("CategoryMapping.height");
const QString kWidthKey = QStringLiteral("PayeeCategoryMapping.width");

}  // namespace

// ------------------------------------------------------------------ model

TRenamingsModel::TRenamingsModel(TRenamings& lists, const TRenamingListInfo& info,
                                 std::function<void(const QString&)> onEdited, QObject* parent)
    : QAbstractTableModel(parent), FLists(lists), FInfo(info), FOnEdited(std::move(onEdited))
{
}

// The table is flat, so child indexes get no rows; the row count is the length of this model's
// list.
int TRenamingsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FLists.List(FInfo.List).size());
}

int TRenamingsModel::columnCount(const QModelIndex& parent) const
{
    // Two columns: the name and the value, with captions taken from FInfo.
    return parent.isValid() ? 0 : 2;
}

QVariant TRenamingsModel::data(const QModelIndex& index, int role) const
{
    // Display and edit roles return the same cell, so an editor opens holding the text that was
    // shown.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return FLists.Cell(FInfo.List, index.row(), index.column());
}

QVariant TRenamingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Rows are numbered from 1 in the vertical header: section 0 shows 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section == 0)
        return QString::fromLatin1(FInfo.NameCaption);
    if (section == 1)
        return QString::fromLatin1(FInfo.ValueCaption);
    return {};
}

Qt::ItemFlags TRenamingsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

// Editing the last row wraps SetCell in begin/end insert, so views learn of a row at index count.
// With 3 rows, an edit of row 2 announces row 3. SetCell can fill error even when it succeeds, and
// FOnEdited receives it.
bool TRenamingsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const int count = rowCount();
    const bool last = index.row() == count - 1;
    if (last)
        beginInsertRows(QModelIndex(), count, count);
    QString error;
    const bool done = FLists.SetCell(FInfo.List, index.row(), index.column(), value.toString(), error);
    if (last)
        endInsertRows();
    if (!done)
        return false;
    // Both columns of the edited row are reported as changed.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), 1));
    if (FOnEdited)
        FOnEdited(error);
    return true;
}

// An empty reset pair, because the data lives in FLists and has already changed there. Views
// reread every row, and their selection is cleared.
void TRenamingsModel::Refresh()
{
    beginResetModel();
    endResetModel();
}

// ------------------------------------------------------------------ page

TRenamingsPage::TRenamingsPage(TfmMain& window)
    : FWindow(window), FLists(AppStorage())
{
    // Build runs first because the callbacks and connections below use the widgets it creates.
    Build();
    TfmMain& w = FWindow;
    // The window reaches the page only through these std::function members, each of which captures
    // this.
    w.UpdateRenamingsList = [this](const QString& profile) { UpdateRenamingsList(profile); };
    w.InitPayeeCategoryMappingViews = [this] { InitPayeeCategoryMappingViews(); };
    w.SaveRenamings = [this] { SaveRenamings(); };
    w.AddPayeeToCategoryMapping = [this](const QString& payee) {
        // The list is shown again only when the payee was actually added.
        if (FLists.AddPayeeToCategoryMapping(payee))
            Model(rlPayeeCategory)->Refresh();
    };
    w.AddPayeeToPayeeMapping = [this](const QString& payee) {
        if (FLists.AddPayeeToPayeeMapping(payee))
            Model(rlPayee)->Refresh();
    };
    // Wraps a member function so that each signal runs it through the window's RunCommand.
    auto cmd = [this](void (TRenamingsPage::*member)()) {
        return [this, member] { FWindow.RunCommand([this, member] { (this->*member)(); }); };
    };
    connect(RenamingProfiles, &QComboBox::currentIndexChanged, this, cmd(&TRenamingsPage::RenamingProfilesChange));
    connect(SaveAsRenamingProfile, &QPushButton::clicked, this, cmd(&TRenamingsPage::SaveAsRenamingProfileClick));
    connect(w.mnSaveRenamings, &QAction::triggered, this, cmd(&TRenamingsPage::mnSaveRenamingsClick));
    connect(w.tcMain, &QTabWidget::currentChanged, this, cmd(&TRenamingsPage::tcMainChange));
}

// Each model is parented to its view, which stays inside the window, so the model is detached and
// deleted here while FLists still exists.
TRenamingsPage::~TRenamingsPage()
{
    // The grids outlive this page inside the window: they must not ask
    // the lists for cells once the lists are gone.
    for (size_t i = 0; i < FViews.size(); ++i) {
        FViews[i]->setModel(nullptr);
        delete FModels[i];
    }
}

void TRenamingsPage::Build()
{
    QWidget* page = FWindow.tsRenamings;
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    RenamingProfiles = new QComboBox(page);
    RenamingProfiles->setObjectName(QStringLiteral("RenamingProfiles"));
    RenamingProfiles->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    RenamingProfiles->setMinimumContentsLength(20);
    SaveAsRenamingProfile = new QPushButton(QStringLiteral("Save as..."), page);
    SaveAsRenamingProfile->setObjectName(QStringLiteral("SaveAsRenamingProfile"));
    top->addWidget(RenamingProfiles);
    top->addWidget(SaveAsRenamingProfile);
    top->addStretch(1);
    l->addLayout(top);

    tcRenamings = new QTabWidget(page);
    tcRenamings->setObjectName(QStringLiteral("tcRenamings"));
    l->addWidget(tcRenamings, 1);
    auto tab = [this](const char* name, const QString& text) {
        auto* t = new QWidget(tcRenamings);
        t->setObjectName(QString::fromLatin1(name));
        tcRenamings->addTab(t, text);
        auto* tl = new QVBoxLayout(t);
        tl->setContentsMargins(4, 4, 4, 4);
        return t;
    };
    tsPayee = tab("tsPayee", QStringLiteral("Name (Payee/r)"));
    tsCategory = tab("tsCategory", QStringLiteral("Category"));
    tsInvestment = tab("tsInvestment", QStringLiteral("Investment"));
    auto splitter = [](QWidget* parent, const char* name) {
        auto* s = new QSplitter(Qt::Vertical, parent);
        s->setObjectName(QString::fromLatin1(name));
        s->setChildrenCollapsible(false);
        parent->layout()->addWidget(s);
        return s;
    };
    CategorySplitter = splitter(tsCategory, "CategorySplitter");
    InvestmentSplitter = splitter(tsInvestment, "InvestmentSplitter");
    // Indexed by info.List: list 0 goes on the payee tab, lists 1 and 2 in the category splitter,
    // and lists 3 and 4 in the investment splitter.
    QWidget* const parents[] = {tsPayee, CategorySplitter, CategorySplitter, InvestmentSplitter,
                                InvestmentSplitter};
    static_assert(std::size(parents) == RenamingListCount, "one page per renaming list");

    for (const TRenamingListInfo& info : RenamingListTable) {
        QWidget* parent = parents[info.List];
        auto* v = new QTableView(parent);
        v->setObjectName(QString::fromLatin1(info.ViewName));
        auto* m = new TRenamingsModel(FLists, info, [this](const QString& error) { ShowError(error); }, v);
        v->setModel(m);
        v->setSelectionBehavior(QAbstractItemView::SelectItems);
        v->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
        v->horizontalHeader()->setStretchLastSection(true);
        v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 8);
        // In a splitter parent the view becomes a pane; the payee tab takes it into the layout
        // that tab() made.
        if (auto* s = qobject_cast<QSplitter*>(parent))
            s->addWidget(v);
        else
            parent->layout()->addWidget(v);
        // Stored by list index so that Model() and View() can find each one again.
        FModels[size_t(info.List)] = m;
        FViews[size_t(info.List)] = v;
    }
}

void TRenamingsPage::ShowError(const QString& reason) const
{
    if (!reason.isEmpty())
        MesBox(reason, 0);
}

void TRenamingsPage::UpdateRenamingsList(const QString& profile)
{
    // The signal blocker keeps clear, addItems and setCurrentIndex from firing
    // currentIndexChanged, which would run RenamingProfilesChange and load a profile.
    const QStringList items = FLists.UpdateProfileList();
    const QSignalBlocker block(RenamingProfiles);
    RenamingProfiles->clear();
    RenamingProfiles->addItems(items);
    int index = 0;
    if (!profile.isEmpty()) {
        // MatchFixedString compares without case. An empty or unknown name falls back to the first
        // item. With no items the combo keeps index -1, which WriteSettings checks for.
        const int i = RenamingProfiles->findText(profile, Qt::MatchFixedString);  // no case
        if (i >= 0)
            index = i;
    }
    RenamingProfiles->setCurrentIndex(index);
}

void TRenamingsPage::InitPayeeCategoryMappingViews()
{
    QString error;
    // The dirty flag is cleared after this load, so a later switch to Entries does not show the
    // transactions again because of it.
    FLists.InitRenamingsStorage(RenamingProfiles->currentText(), error);
    FLists.PayeeCategoryViewDirty = false;
    TStorage& s = AppStorage();
    QTableView* category = View(rlCategory);
    QTableView* payeeCategory = View(rlPayeeCategory);
    // A stored size falls back to the view's current size, and a negative value becomes 0.
    const int h = std::max(0, s.ReadInteger(kHeightKey, category->height()));
    const int wd = std::max(0, s.ReadInteger(kWidthKey, payeeCategory->width()));
    category->resize(category->width(), h);
    payeeCategory->resize(wd, payeeCategory->height());
    UpdatePayeeCategoryMappingView();
    ShowError(error);
}

void TRenamingsPage::UpdatePayeeCategoryMappingView()
{
    for (const TRenamingListInfo& info : RenamingListTable) {
        Model(info.List)->Refresh();
        View(info.List)->resizeColumnsToContents();
    }
}

void TRenamingsPage::RenamingProfilesChange()
{
    QString error;
    FLists.InitRenamingsStorage(RenamingProfiles->currentText(), error);
    UpdatePayeeCategoryMappingView();
    // The flag is set after the switch, so the next visit to Entries shows the transactions again.
    FLists.PayeeCategoryViewDirty = true;
    ShowError(error);
}

void TRenamingsPage::SaveAsRenamingProfileClick()
{
    QString name;
    if (!UIServices().PromptText(MesBoxTitle(), QStringLiteral("Profile name:"), name))
        return;
    // CheckSaveAsName supplies the text of any refusal, which is shown as it is.
    if (QString refusal; !FLists.CheckSaveAsName(name, refusal)) {
        MesBox(refusal, 0);
        return;
    }
    if (FLists.ReplacesOtherProfile(name) &&
        !AskYesNo(QStringLiteral("A renaming profile named \"%1\" exists already. Replace it?").arg(name)))
        return;
    QString error;
    // The list is refreshed if SaveAs succeeded, or if the current profile already has that name
    // even though it failed. UpdateRenamingsList blocks signals, so selecting the name does not
    // reload the profile.
    const bool switched = FLists.SaveAs(name, error) || FLists.CurrentProfile() == name;
    if (switched)
        UpdateRenamingsList(name);
    ShowError(error);
}

void TRenamingsPage::SaveRenamings()
{
    QString error;
    FLists.SaveRenamings(error);
    ShowError(error);
}

void TRenamingsPage::mnSaveRenamingsClick()
{
    SaveRenamings();
}

void TRenamingsPage::tcMainChange()
{
    QWidget* current = FWindow.tcMain->currentWidget();
    if (current == FWindow.tsRenamings) {
        UpdatePayeeCategoryMappingView();
        return;
    }
    // Transactions are shown again only on the Entries tab, when the flag is set and the window is
    // not busy. While the window is busy the flag stays set, so a later switch still shows them
    // again.
    if (current != FWindow.tsTransactions || !FLists.PayeeCategoryViewDirty || FWindow.Busy())
        return;
    // The lists change no transaction, so the transactions are only shown
    // again; parsing them anew would throw away what was edited in the grid.
    FLists.PayeeCategoryViewDirty = false;
    FWindow.UpdateTransactionsView();
}

void TRenamingsPage::WriteSettings(TStorage& storage) const
{
    // The profile name is written only while an item is selected.
    if (RenamingProfiles->currentIndex() >= 0)
        storage.WriteString(kProfileKey, RenamingProfiles->currentText());
    storage.WriteInteger(kHeightKey, View(rlCategory)->height());
    storage.WriteInteger(kWidthKey, View(rlPayeeCategory)->width());
}
