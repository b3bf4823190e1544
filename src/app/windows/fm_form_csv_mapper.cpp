/*
 * Runs the modal dialog that maps CSV columns to transaction fields and saves the result under a
 * profile name. DoCSVMapping builds the form, and Prepare stores the lines, column names and
 * config, fills the profile box, builds one row of controls per mappable field, and sizes and
 * places the window. Every row's control writes straight into the shared conf through the handler
 * given to CreateMappingControl. Rows are found again by their tag, so rebuilding after a profile
 * change reuses them. The caller reads ProfileName and Config only after the dialog is accepted;
 * done stores the bounds and the rows pane width whichever way it closes.
 */
#include "app/windows/fm_form_csv_mapper.h"
#include "app/windows/fm_form_csv_mapper_preview.h"

#include "app/Converter.h"
#include "app/UIUtils.h"
#include "app/settings_helper.h"
#include "app/windows/UIUtils.h"
#include "formats/IIFParser.h"
#include "formats/OFXParser.h"
#include "formats/QIFParser.h"
#include "model/AmountHelper.h"
#include "model/ParsedTransactionColumnNames.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// Settings keys: done writes the rows pane width and the window bounds under them, and
// RestoreGeometry reads them back.
const char* const TfmCSVMapper::kScrollBoxWidthKey = "formscrollboxwidth";
const char* const TfmCSVMapper::kLeftKey = "formleftmapper";
const char* const TfmCSVMapper::kTopKey = "formtopcsvmapper";
const char* const TfmCSVMapper::kWidthKey = "formwidthmapper";
const char* const TfmCSVMapper::kHeightKey = "formheightmapper";
const char* const TfmCSVMapper::kMaximizedKey = "formmaximizedcsvmapper";

namespace {

// Item 0 of every source-column drop-down; ComboValue reads index 0 as an empty field.
const QString kDoNotUse = QStringLiteral("Do not use");
constexpr int kDesignWidth = 640;
constexpr int kDesignHeight = 480;
constexpr int kBarHeight = 39;
constexpr int kScrollBoxDesignWidth = 233;
// Upper bound of the split-count spin box and of the split group index accepted in
// SplitPartChange.
constexpr int kMaxSplitRows = MaxSplitCount;
// A stored size below this is no usable window: the window opens centred
// at its design size instead.
constexpr int kMinUsableWidth = 200;
constexpr int kMinUsableHeight = 150;

// The account types an output format can carry, as its mapping row offers
// them: the lists of the OFX, QIF and IIF formats.
void FillOutputAccountTypes(TConvertToContext context, QStringList& items)
{
    // Cleared first, so a context with no account-type list comes back empty.
    items.clear();
    switch (context) {
    case toOFX:
    case toQFX:
    case toQBO: TOFXParser::FillAccountTypes(items); break;
    case toQIF: TQIFParser::FillAccountTypes(items); break;
    case toIIF: TIIFParser::FillAccountTypes(items); break;
    default: break;
    }
}

// OFX, QFC and QBO output share the OFX account types and the same set of output rows.
bool IsOFXLike(TConvertToContext c) { return c == toOFX || c == toQFX || c == toQBO; }

// The grid column of a role, read from TransactionColumnIndexes; it can be NoColumn, which callers
// check where it matters.
int RoleIndex(TColumnRole role) { return TransactionColumnIndexes[role]; }

// The item of a drop-down that shows Value: the equal text, else the text
// equal without regard to case (the row reader finds columns that way),
// else item 0 ("Do not use").
int ComboIndexOf(const QComboBox* box, const QString& Value)
{
    // An empty value selects item 0 straight away, without a search.
    if (Value.isEmpty())
        return 0;
    int i = box->findText(Value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0)
        i = box->findText(Value, Qt::MatchFixedString);
    // findText gives -1 when neither search matches, and max turns that into item 0.
    return std::max(i, 0);
}

int ReadInt(const QString& s)
{
    bool ok = false;
    // Text that is not a whole number after trimming reads as 0: " 3 " gives 3, "3a" gives 0.
    const int v = s.trimmed().toInt(&ok);
    return ok ? v : 0;
}

}  // namespace

// ------------------------------------------------------------ creation

TfmCSVMapper::TfmCSVMapper(QWidget* parent) : QDialog(parent)
{
    // BuildForm runs first, so fCaption keeps the title it sets.
    BuildForm();
    fCaption = windowTitle();
    lasttime.start();
}

TfmCSVMapper::~TfmCSVMapper() = default;

void TfmCSVMapper::BuildForm()
{
    setObjectName(QStringLiteral("fmCSVMapper"));
    setWindowTitle(QStringLiteral("CSV Mapper"));
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The top bar holds only the profile box; FitHeight counts its fixed height kBarHeight.
    Layout2 = new QWidget(this);
    Layout2->setObjectName(QStringLiteral("Layout2"));
    Layout2->setFixedHeight(kBarHeight);
    auto* top = new QHBoxLayout(Layout2);
    top->setContentsMargins(8, 6, 8, 4);
    CSVMappings = new QComboBox(Layout2);
    CSVMappings->setObjectName(QStringLiteral("CSVMappings"));
    CSVMappings->setMinimumWidth(kScrollBoxDesignWidth - 16);
    CSVMappings->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    top->addWidget(CSVMappings);
    top->addStretch(1);
    outer->addWidget(Layout2);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    outer->addWidget(Splitter1, 1);

    ScrollBox1 = new QScrollArea(Splitter1);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidgetResizable(true);
    // With horizontal scrolling off and the content resizable, the rows always take the pane's
    // width and scroll only vertically.
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setMinimumWidth(20);
    ScrollContent = new QWidget(ScrollBox1);
    RowsLayout = new QVBoxLayout(ScrollContent);
    RowsLayout->setContentsMargins(0, 0, 0, 4);
    RowsLayout->setSpacing(0);
    // The stretch added here stays last, because CreateMappingControl inserts each row above it,
    // so the rows pack at the top.
    RowsLayout->addStretch(1);
    ScrollBox1->setWidget(ScrollContent);

    Layout1 = new QWidget(Splitter1);
    Layout1->setObjectName(QStringLiteral("Layout1"));
    Layout1->setMinimumWidth(20);
    auto* right = new QVBoxLayout(Layout1);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);

    grid1 = new QTableView(Layout1);
    grid1->setObjectName(QStringLiteral("grid1"));
    grid1->verticalHeader()->hide();
    grid1->verticalHeader()->setDefaultSectionSize(grid1->fontMetrics().height() + 8);
    grid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The preview grid is read only: no trigger opens an editor.
    grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid1->setWordWrap(false);
    PreviewModel = new TMapperPreviewModel(grid1);
    grid1->setModel(PreviewModel);
    right->addWidget(grid1, 1);

    Panel2 = new QWidget(Layout1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(kBarHeight);
    auto* bottom = new QHBoxLayout(Panel2);
    bottom->setContentsMargins(8, 4, 8, 6);
    edProfile = new QLineEdit(Panel2);
    edProfile->setObjectName(QStringLiteral("edProfile"));
    btOk = new QPushButton(QStringLiteral("Save"), Panel2);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    Button1 = new QPushButton(QStringLiteral("Cancel"), Panel2);
    Button1->setObjectName(QStringLiteral("Button1"));
    bottom->addWidget(edProfile, 1);
    bottom->addWidget(btOk);
    bottom->addWidget(Button1);
    right->addWidget(Panel2);

    Splitter1->addWidget(ScrollBox1);
    Splitter1->addWidget(Layout1);
    // Only the right pane grows with the window. The design sizes set here are replaced by
    // RestoreGeometry.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({kScrollBoxDesignWidth, kDesignWidth - kScrollBoxDesignWidth});

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Single shot at 500 ms: each start leads to exactly one Timer1Timer call.
    Timer1->setInterval(500);
    Timer1->setSingleShot(true);

    // UpdateMappingsList blocks the box's signals, so filling it in Prepare does not run
    // CSVMappingsChange through this connection.
    connect(CSVMappings, &QComboBox::currentIndexChanged, this, &TfmCSVMapper::CSVMappingsChange);
    connect(edProfile, &QLineEdit::textChanged, this, &TfmCSVMapper::edProfileChange);
    connect(btOk, &QPushButton::clicked, this, &TfmCSVMapper::btOkClick);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Timer1, &QTimer::timeout, this, &TfmCSVMapper::Timer1Timer);

    resize(kDesignWidth, kDesignHeight);
}

// ------------------------------------------------------------ showing

bool TfmCSVMapper::DoCSVMapping(const QStringList& CSV, const QStringList& ColumnNamesList,
                                TConvertToContext aConvertContext,
                                const QString& aInputDateFormat, TCSVConfig& CSVConfig,
                                QString& profilename)
{
    // A local object: the form and all its rows are freed when this returns.
    TfmCSVMapper form;
    form.Prepare(CSV, ColumnNamesList, aConvertContext, aInputDateFormat, CSVConfig, profilename);
    // No pending events are run before the window is modal: a second click
    // on the button that opened it must not open another one.
    if (form.exec() != QDialog::Accepted)
        return false;
    // The caller's profile name and config change only on accept; a cancel leaves both as they
    // were passed.
    profilename = form.ProfileName();
    CSVConfig = form.Config();
    return true;
}

void TfmCSVMapper::Prepare(const QStringList& CSV, const QStringList& ColumnNamesList,
                           TConvertToContext aConvertContext, const QString& aInputDateFormat,
                           const TCSVConfig& CSVConfig, const QString& profilename)
{
    // The lines, config and column names are stored before any row is built, because
    // BuildMappingControls and BuildColumnHeaders read them.
    CSVLines = CSV;
    conf = CSVConfig;
    fColumnNames = ColumnNamesList;
    fConvertToContext = aConvertContext;

    UpdateMappingsList(profilename, CSVMappings);
    // Index 0 counts as no named profile, as GetMappingName and CSVMappingsChange also treat it.
    // fMappingName is what btOkClick compares the name to be saved against.
    if (CSVMappings->currentIndex() > 0)
        fMappingName = CSVMappings->currentText();
    fInputDateFormat = aInputDateFormat;

    CSVHeader1.clear();
    BuildColumnHeaders(CSVLines, CSVHeader1, conf);
    // The drop-down items: "Do not use" at index 0, then the headers BuildColumnHeaders gives for
    // the lines and config, so item i > 0 is header i - 1.
    CSVHeader1.insert(0, kDoNotUse);

    const QFontMetrics fm(font());
    int w = fm.horizontalAdvance(kDoNotUse);
    // Label width is the widest of "Do not use", every column caption after the first and the
    // longest fixed label, plus 20 pixels. Every row's label gets this width, so the controls line
    // up.
    for (qsizetype i = 1; i < fColumnNames.size(); ++i)
        w = std::max(w, fm.horizontalAdvance(fColumnNames.at(i)));
    w = std::max(w, fm.horizontalAdvance(QStringLiteral("Output Account name:")));
    labelWidth = w + 20;

    BuildMappingControls();
    // FitHeight runs first. Its height stays only when no bounds are stored, because stored
    // bounds, or the design size when they are refused, replace it.
    FitHeight();
    RestoreGeometry();

    // An empty name proposes the next free mapping name. edProfileChange then enables Save only
    // when the trimmed name is not empty.
    edProfile->setText(profilename.isEmpty() ? GetNextMappingName() : profilename);
    edProfileChange();
}

void TfmCSVMapper::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The preview starts once the window is up, so that it reads inside
    // the window's own event loop.
    if (!FPreviewStarted) {
        FPreviewStarted = true;
        Timer1->start();
    }
}

// Trimmed here as in edProfileChange, so a name of spaces leaves Save disabled.
QString TfmCSVMapper::ProfileName() const { return edProfile->text().trimmed(); }

// ------------------------------------------------------------ size and place

void TfmCSVMapper::FitHeight()
{
    // activate makes the layout compute the rows' size hint now, before the window is shown. The
    // height is that hint plus the bar, the scroll frame on both sides and 4 pixels: a 400 hint
    // with a 1-pixel frame gives 400 + 39 + 2 + 4 = 445.
    RowsLayout->activate();
    const int h = ScrollContent->sizeHint().height() + kBarHeight + 2 * ScrollBox1->frameWidth() + 4;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int work = screen ? screen->availableGeometry().height() : 0;
    // When the work area is taller, the window takes that height but at least half the design
    // height (240); otherwise it takes the whole work area. With no screen (0) the height is left
    // alone.
    if (work > h)
        resize(width(), std::max(h, kDesignHeight / 2));
    else if (work > 0)
        resize(width(), work);
}

void TfmCSVMapper::RestoreGeometry()
{
    const TStorage& st = AppStorage();
    // Centring uses the primary screen's work area, whichever screen the window is on.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect();
    const TWindowBoundsKeys keys = BoundsKeys();
    // A stored place is brought onto the screen as the main window's is;
    // a window off every screen or too small to use opens centred at its
    // design size instead.
    bool centre = !TUIUtils::RestoreWindowBounds(this, st, keys, QSize(kMinUsableWidth, kMinUsableHeight));
    // Bounds that were stored but refused go back to the design size; when nothing is stored, the
    // fitted size from FitHeight stays.
    if (centre && st.ReadInteger(keys.Width, 0) != 0)
        resize(kDesignWidth, kDesignHeight);
    if (centre && !work.isEmpty())
        move(work.center() - QPoint(width() / 2, height() / 2));

    // Wide enough for a label and a readable drop-down unless the user
    // chose otherwise.
    const int rowsWidth = std::max(kScrollBoxDesignWidth, labelWidth + 170);
    // A stored pane width wins over the computed one; with nothing stored, a 150-pixel label width
    // gives max(233, 320) = 320.
    const int sb = st.ReadInteger(QString::fromLatin1(kScrollBoxWidthKey), rowsWidth);
    // The total is at least the pane plus 40, so the right pane gets at least 40 pixels, while
    // max(sb, 20) keeps the left pane at 20 or more. A width of 640 and a pane of 320 give sizes
    // of 320 and 320.
    const int total = std::max(width(), sb + 40);
    Splitter1->setSizes({std::max(sb, 20), std::max(total - sb, 20)});
}

TWindowBoundsKeys TfmCSVMapper::BoundsKeys()
{
    // In the field order of TWindowBoundsKeys: Left, Top, Width, Height, Maximized.
    return {QString::fromLatin1(kLeftKey), QString::fromLatin1(kTopKey), QString::fromLatin1(kWidthKey),
            QString::fromLatin1(kHeightKey), QString::fromLatin1(kMaximizedKey)};
}

void TfmCSVMapper::done(int r)
{
    // Written whatever button closed the window; closing is never refused.
    TStorage& st = AppStorage();
    st.WriteInteger(QString::fromLatin1(kScrollBoxWidthKey), ScrollBox1->width());
    TUIUtils::SaveWindowBounds(this, st, BoundsKeys());
    // Timer1 is stopped before the dialog ends, so no pending single-shot tick is left to run the
    // preview afterwards.
    FClosing = true;
    Timer1->stop();
    QDialog::done(r);
}

// ------------------------------------------------------------ profile box

void TfmCSVMapper::UpdateMappingsList(const QString& aProfileName, QComboBox* aControl)
{
    // Signals are blocked so that clearing and refilling the box does not run CSVMappingsChange,
    // which would load a profile or guess conf again.
    const QSignalBlocker block(aControl);
    QStringList items;
    AppStorage().UpdateProfileList(TConverter::MappingFolder, TConverter::MappingExtension, items,
                                   AutoProfileName(), QString());
    aControl->clear();
    aControl->addItems(items);
    const int i = int(items.indexOf(aProfileName));
    // A name not in the list (-1) or at index 0 selects item 0, the unnamed entry.
    aControl->setCurrentIndex(i > 0 ? i : 0);
}

QString TfmCSVMapper::GetNextMappingName()
{
    return AppStorage().NewProfileName(TConverter::MappingFolder, QStringLiteral("Mapping"),
                                       TConverter::MappingExtension);
}

QString TfmCSVMapper::GetMappingName(QComboBox* aControl)
{
    // A null box or index 0 gives an empty name.
    return aControl && aControl->currentIndex() > 0 ? aControl->currentText() : QString();
}

void TfmCSVMapper::SetMappingName(QComboBox* aControl, const QString& aProfileName)
{
    if (!aControl)
        return;
    const int i = aControl->findText(aProfileName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Only a match past item 0 is selected, otherwise the box stays as it is. Signals are not
    // blocked here, so a change runs CSVMappingsChange.
    if (i > 0)
        aControl->setCurrentIndex(i);
}

void TfmCSVMapper::CSVMappingsChange()
{
    const int index = CSVMappings->currentIndex();
    // Item 0 drops the named profile: a new name is proposed and conf is guessed again from the
    // lines.
    if (index <= 0) {
        fMappingName.clear();
        edProfile->setText(GetNextMappingName());
        conf = GuessCSVConfig(CSVLines, CurrentConvertToContext, fInputDateFormat);
    } else {
        const QString name = CSVMappings->currentText();
        TCSVConfig loaded;
        QString error;
        // The profile is read into a separate config, so a failed read leaves conf untouched.
        if (!LoadCSVProfile(AppStorage().StorageSubfolder(TConverter::MappingFolder), name, loaded, error)) {
            // The mapping on screen stays, and so does the box's choice.
            {
                const QSignalBlocker block(CSVMappings);
                // The box goes back to the profile that was shown, or to item 0, with its signals
                // blocked so this does not run CSVMappingsChange again.
                const int previous = fMappingName.isEmpty() ? 0 : CSVMappings->findText(fMappingName);
                CSVMappings->setCurrentIndex(std::max(previous, 0));
            }
            MesBox(QStringLiteral("Could not load the mapping profile ") + name + QStringLiteral(": ")
                       + error,
                   0, this);
            return;
        }
        fMappingName = name;
        edProfile->setText(name);
        conf = loaded;
    }
    // The rows are rebuilt in place: CreateMappingControl reuses each row by its tag and sets the
    // new value without firing its handler.
    BuildMappingControls();
}

void TfmCSVMapper::edProfileChange() { btOk->setEnabled(!edProfile->text().trimmed().isEmpty()); }

void TfmCSVMapper::btOkClick()
{
    const QString name = ProfileName();
    QString error;
    // A name that passes CheckCSVProfileName is still refused when it equals the automatic profile
    // name or "[auto]", in any case. A name CheckCSVProfileName rejects keeps that function's
    // message.
    if (CheckCSVProfileName(name, error)
        && (name.compare(AutoProfileName(), Qt::CaseInsensitive) == 0
            || name.compare(QStringLiteral("[auto]"), Qt::CaseInsensitive) == 0))
        error = QStringLiteral("The name \"%1\" stands for the guessed mapping; please choose "
                               "another profile name.")
                    .arg(name);
    if (!error.isEmpty()) {
        MesBox(error, 0, this);
        return;
    }
    // The question is asked only when saving under a name other than the loaded profile's
    // (compared case-sensitively). Saving over the loaded profile asks nothing, and a No keeps the
    // dialog open.
    if (name != fMappingName
        && AppStorage().ProfileExists(TConverter::MappingFolder, name, TConverter::MappingExtension)
        && !AskYesNo(QStringLiteral("A mapping profile named \"%1\" exists already. Replace it?")
                         .arg(name),
                     this))
        return;
    accept();
}

// ------------------------------------------------------------ rows

QWidget* TfmCSVMapper::MappingControl(int aTag) const
{
    // Linear search by tag; nullptr when no row has it.
    for (const TMappingRow& r : MappingRows)
        if (r.Tag == aTag)
            return r.Control;
    return nullptr;
}

void TfmCSVMapper::SetControlValue(QWidget* Control, TControlKind Kind, const QString& Value)
{
    switch (Kind) {
    case ckDropDownList: {
        auto* box = static_cast<QComboBox*>(Control);
        box->setCurrentIndex(ComboIndexOf(box, Value));
        break;
    }
    case ckEdit:
        static_cast<QLineEdit*>(Control)->setText(Value);
        break;
    case ckSpinBox:
        static_cast<QSpinBox*>(Control)->setValue(ReadInt(Value));
        break;
    case ckCheckbox:
        // Any non-empty value checks the box; the check-box handlers store "YES" or an empty text.
        static_cast<QCheckBox*>(Control)->setChecked(!Value.isEmpty());
        break;
    }
}

QWidget* TfmCSVMapper::CreateMappingControl(const QString& sLabel, int aTag, TControlKind Kind,
                                            const QStringList& DropDownList, const QString& Value,
                                            THandler OnChange)
{
    // Tags are unique in MappingRows: a second call with the same tag reuses its row and adds no
    // widget. Its drop-down items are not refilled, and Kind must be the kind the row was created
    // with, since the control is cast by it.
    for (const TMappingRow& r : MappingRows) {
        if (r.Tag != aTag)
            continue;
        // An existing row keeps its label and takes the new value without
        // firing its change event.
        const QSignalBlocker block(r.Control);
        SetControlValue(r.Control, Kind, Value);
        return r.Control;
    }

    auto* layout = new QWidget(ScrollContent);
    // The tag is set on the row widget and on the control. The handlers read it from the control
    // to know which field they change.
    layout->setProperty("tag", aTag);
    auto* h = new QHBoxLayout(layout);
    h->setContentsMargins(2, 2, 2, 2);
    h->setSpacing(4);

    auto* label = new QLabel(layout);
    label->setTextFormat(Qt::PlainText);
    label->setText(sLabel);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setWordWrap(false);
    label->setFixedWidth(labelWidth);
    h->addWidget(label);

    QWidget* control = nullptr;
    switch (Kind) {
    case ckDropDownList: {
        auto* box = new QComboBox(layout);
        box->addItems(DropDownList);
        // Shows as many items as the list has, at most 20, and at least 1 for an empty list.
        box->setMaxVisibleItems(std::max(1, std::min(int(DropDownList.size()), 20)));
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(8);
        control = box;
        break;
    }
    case ckEdit:
        control = new QLineEdit(layout);
        break;
    case ckSpinBox: {
        auto* spin = new QSpinBox(layout);
        spin->setRange(0, kMaxSplitRows);
        // A count typed digit by digit ("12") must not pass through "1",
        // which would drop the groups above it.
        spin->setKeyboardTracking(false);
        control = spin;
        break;
    }
    case ckCheckbox:
        control = new QCheckBox(layout);
        break;
    }
    SetControlValue(control, Kind, Value);
    control->setProperty("tag", aTag);
    h->addWidget(control, 1);

    // Attached after the value is set, so setting it fires nothing.
    auto fire = [this, control, OnChange] { (this->*OnChange)(control); };
    switch (Kind) {
    case ckDropDownList:
        connect(static_cast<QComboBox*>(control), &QComboBox::currentIndexChanged, this, fire);
        break;
    case ckEdit:
        connect(static_cast<QLineEdit*>(control), &QLineEdit::textChanged, this, fire);
        break;
    case ckSpinBox:
        connect(static_cast<QSpinBox*>(control), &QSpinBox::valueChanged, this, fire);
        break;
    case ckCheckbox:
        connect(static_cast<QCheckBox*>(control), &QCheckBox::toggled, this, fire);
        break;
    }

    // Placed last, above the stretch that keeps the rows at the top.
    RowsLayout->insertWidget(RowsLayout->count() - 1, layout);
    MappingRows.push_back({aTag, layout, control});
    return control;
}

void TfmCSVMapper::RemoveRowsFrom(int aTag)
{
    // Removes every row whose tag is aTag or above, wherever it stands, and the rows below keep
    // their order. Deleting the row widget also deletes its label and control, which are its
    // children.
    auto keep = std::stable_partition(MappingRows.begin(), MappingRows.end(),
                                      [aTag](const TMappingRow& r) { return r.Tag < aTag; });
    for (auto it = keep; it != MappingRows.end(); ++it)
        delete it->Layout;
    MappingRows.erase(keep, MappingRows.end());
}

void TfmCSVMapper::ShowAccountRows(bool aVisible)
{
    // Shows or hides the controls of the account type, name and number rows, picked by their tags.
    const int roles[] = {RoleIndex(crAccountType), RoleIndex(crAccountName),
                         RoleIndex(crAccountNumber)};
    for (const TMappingRow& r : MappingRows)
        if (std::find(std::begin(roles), std::end(roles), r.Tag) != std::end(roles))
            r.Control->setVisible(aVisible);
}

void TfmCSVMapper::BuildMappingControls()
{
    const TConvertToContext context = CurrentConvertToContext;
    bool hasSplits = false;

    // One source-column drop-down per grid column, in grid order.
    for (int i = 0; i < int(fColumnNames.size()); ++i) {
        // The selection and row-number columns map no CSV column.
        if (i == RoleIndex(crSelected) || i == RoleIndex(crRow))
            continue;
        // For OFX-like output the bank ID, currency, account type and account number columns get
        // no row in this loop; type and number still get their "(multiacc.)" rows after it.
        if (IsOFXLike(context)
            && (i == RoleIndex(crBankID) || i == RoleIndex(crCurrency)
                || i == RoleIndex(crAccountType) || i == RoleIndex(crAccountNumber)))
            continue;
        // Splits get no drop-down; the flag adds the spin box and the split groups at the end
        // instead.
        if (i == RoleIndex(crSplits)) {
            hasSplits = true;
            continue;
        }
        const QString& caption = fColumnNames.at(i);
        CreateMappingControl(caption, i, ckDropDownList, CSVHeader1, GetConfigFieldForColumn(conf, i),
                             &TfmCSVMapper::MappingChange);
        // The second name and the second memo have no grid column of their
        // own: their rows follow the first ones.
        const TColumnRole second = i == RoleIndex(crPayee) ? crName2
                                   : i == RoleIndex(crMemo) ? crMemo2
                                                            : crCount;
        // A second row is added only when its role has a column index. Its label is the first
        // row's caption with "2" appended.
        if (second != crCount && RoleIndex(second) != NoColumn)
            CreateMappingControl(caption + QStringLiteral("2"), RoleIndex(second), ckDropDownList,
                                 CSVHeader1, GetConfigFieldForColumn(conf, RoleIndex(second)),
                                 &TfmCSVMapper::MappingChange);
    }

    // Multi-Account holds "YES" or an empty text, as MultiAccountChange writes it.
    CreateMappingControl(QStringLiteral("Multi-Account"), mtMultiAccount, ckCheckbox, {},
                         conf.Multiaccount, &TfmCSVMapper::MultiAccountChange);

    const std::pair<TColumnRole, TColumnCaption> accountRoles[] = {
        {crAccountType, ccAccountType}, {crAccountName, ccAccountName},
        {crAccountNumber, ccAccountNumber}};
    // A role whose column already got a row in the loop above reuses that row: its label and place
    // stay, and only its value is set again. For OFX-like output, where the loop skipped type and
    // number, those two rows are new.
    for (const auto& [role, caption] : accountRoles) {
        const int index = RoleIndex(role);
        if (index == NoColumn)
            continue;
        CreateMappingControl(TransactionColumnCaption(caption) + QStringLiteral(" (multiacc.)"), index,
                             ckDropDownList, CSVHeader1, GetConfigFieldForColumn(conf, index),
                             &TfmCSVMapper::MappingChange);
    }
    // Hidden unless multi-account is on or the config maps an account field, so a mapped account
    // column stays in sight.
    ShowAccountRows(!conf.Multiaccount.isEmpty() || !conf.AccountField.isEmpty()
                    || !conf.AccountIDField.isEmpty() || !conf.AccountTypeField.isEmpty());

    // The toQBJ and toQBJIIF contexts get none of the sign and output-account rows.
    if (context != toQBJ && context != toQBJIIF) {
        CreateMappingControl(QStringLiteral("Reverse +/-"), mtReverseSign, ckCheckbox, {},
                             conf.ChangeAmountSign, &TfmCSVMapper::ChangeAmountSignChange);

        QStringList L;
        FillOutputAccountTypes(context, L);
        // A blank first item lets the type be left unset; an empty list gets no lone blank item.
        if (!L.isEmpty())
            L.insert(0, QString());
        const QString typeLabel = QStringLiteral("Output account Type:");
        if (IsOFXLike(context)) {
            CreateMappingControl(typeLabel, mtOutputAccountOFXType, ckDropDownList, L,
                                 conf.OutputAccountOFXType, &TfmCSVMapper::AccountOFXTypeChange);
            CreateMappingControl(QStringLiteral("Output Account ID:"), mtOutputAccountID, ckEdit, {},
                                 conf.OutputAccountID, &TfmCSVMapper::AccountIDChange);
        } else if (context == toQIF) {
            CreateMappingControl(typeLabel, mtOutputAccountQIFType, ckDropDownList, L,
                                 conf.OutputAccountQIFType, &TfmCSVMapper::AccountQIFTypeChange);
        } else if (context == toIIF) {
            CreateMappingControl(typeLabel, mtOutputAccountIIFType, ckDropDownList, L,
                                 conf.OutputAccountIIFType, &TfmCSVMapper::AccountIIFTypeChange);
            CreateMappingControl(QStringLiteral("Inv. Tax Acc. Name:"), mtInvTaxAccountName, ckEdit,
                                 {}, conf.InvTaxAccountName, &TfmCSVMapper::InvTaxAccountNameChange);
        }
        if (context == toIIF || context == toQIF)
            CreateMappingControl(QStringLiteral("Output Account Name:"), mtOutputAccountName, ckEdit,
                                 {}, conf.OutputAccountName, &TfmCSVMapper::AccountNameChange);
        if (IsOFXLike(context)) {
            CreateMappingControl(QStringLiteral("Output Bank ID:"), mtOutputBankID, ckEdit, {},
                                 conf.OutputBankID, &TfmCSVMapper::BankIdChange);
            CreateMappingControl(QStringLiteral("Output Branch ID:"), mtOutputBranchID, ckEdit, {},
                                 conf.OutputBranchID, &TfmCSVMapper::BranchIdChange);
            QStringList currencies;
            TAmountHelper::FillCurrencies(currencies);
            currencies.insert(0, QString());
            CreateMappingControl(QStringLiteral("Currency:"), mtCurrency, ckDropDownList, currencies,
                                 conf.OutputCurrency, &TfmCSVMapper::CurrencyChange);
        }
    }

    if (hasSplits) {
        CreateMappingControl(QStringLiteral("Splits"), mtSplitCount, ckSpinBox, {},
                             QString::number(conf.SplitCount), &TfmCSVMapper::MappingSplitCountChange);
        // One group of three rows (amount, category, memo) for each split in conf.
        for (int k = 0; k < conf.SplitCount; ++k) {
            const QString n = QString::number(k + 1);
            CreateMappingControl(QStringLiteral("Split ") + n, SplitRowTag(k, 0), ckDropDownList,
                                 CSVHeader1, GetSplitAmountField(conf, k),
                                 &TfmCSVMapper::MappingSplitChange);
            CreateMappingControl(QStringLiteral("Split Category ") + n, SplitRowTag(k, 1),
                                 ckDropDownList, CSVHeader1, GetSplitCategoryField(conf, k),
                                 &TfmCSVMapper::MappingSplitCategoryChange);
            CreateMappingControl(QStringLiteral("Split Memo ") + n, SplitRowTag(k, 2), ckDropDownList,
                                 CSVHeader1, GetSplitMemoField(conf, k),
                                 &TfmCSVMapper::MappingSplitMemoChange);
        }
        // A profile with fewer groups than the rows on screen: the rows of
        // the groups it lacks go, so that none shows a column it no longer
        // maps.
        RemoveRowsFrom(SplitRowTag(conf.SplitCount, 0));
    }
}

// ------------------------------------------------------------ row handlers

QString TfmCSVMapper::ComboValue(QWidget* Sender, bool& Selected)
{
    auto* box = static_cast<QComboBox*>(Sender);
    const int i = box->currentIndex();
    // Selected is false only when the box has no current item (-1). Item 0 counts as selected and
    // gives an empty value, which clears the field.
    Selected = i >= 0;
    return i > 0 ? box->itemText(i) : QString();
}

void TfmCSVMapper::MappingChange(QWidget* Sender)
{
    bool selected = false;
    const QString value = ComboValue(Sender, selected);
    // The tag is the grid column index, as BuildMappingControls passed it.
    if (selected)
        SetConfigFieldForColumn(conf, Sender->property("tag").toInt(), value);
}

void TfmCSVMapper::SplitPartChange(QWidget* Sender, int part)
{
    bool selected = false;
    const QString value = ComboValue(Sender, selected);
    if (!selected)
        return;
    // Reads the group back from the tag. A tag of mtSplitFirst + 21 with part 1 gives (21 - 1) /
    // 10 = 2, the third group.
    const int k = (Sender->property("tag").toInt() - mtSplitFirst - part) / 10;
    if (k < 0 || k >= kMaxSplitRows)
        return;
    // A column chosen in a group beyond SplitCount raises the count in conf to cover that group.
    if (k >= conf.SplitCount)
        conf.SetSplitCount(k + 1);
    TSplitField& s = conf.SplitFields[k];
    (part == 0 ? s.AmountField : part == 1 ? s.CategoryField : s.MemoField) = value;
}

// The three split handlers differ only in the part (0 amount, 1 category, 2 memo), which
// SplitPartChange takes off the tag.
void TfmCSVMapper::MappingSplitChange(QWidget* Sender) { SplitPartChange(Sender, 0); }
void TfmCSVMapper::MappingSplitCategoryChange(QWidget* Sender) { SplitPartChange(Sender, 1); }
void TfmCSVMapper::MappingSplitMemoChange(QWidget* Sender) { SplitPartChange(Sender, 2); }

void TfmCSVMapper::MappingSplitCountChange(QWidget* Sender)
{
    // Clamped to the spin box's range of 0 to kMaxSplitRows.
    const int n = std::clamp(static_cast<QSpinBox*>(Sender)->value(), 0, kMaxSplitRows);
    const int before = conf.SplitCount;
    conf.SetSplitCount(n);
    // With fewer groups, only the rows from group n up are removed, and no new rows are built.
    if (n < before) {
        RemoveRowsFrom(SplitRowTag(n, 0));
        return;
    }
    // With more groups, each new group k gets three empty rows: going from 1 to 3 adds k = 1 and k
    // = 2, shown as Split 2 and Split 3.
    for (int k = before; k < n; ++k) {
        // The new groups start empty, also when an earlier, larger count
        // had texts in them.
        conf.SplitFields[k] = TSplitField();
        const QString num = QString::number(k + 1);
        CreateMappingControl(QStringLiteral("Split ") + num, SplitRowTag(k, 0), ckDropDownList,
                             CSVHeader1, QString(), &TfmCSVMapper::MappingSplitChange);
        CreateMappingControl(QStringLiteral("Split Category ") + num, SplitRowTag(k, 1),
                             ckDropDownList, CSVHeader1, QString(),
                             &TfmCSVMapper::MappingSplitCategoryChange);
        CreateMappingControl(QStringLiteral("Split Memo ") + num, SplitRowTag(k, 2), ckDropDownList,
                             CSVHeader1, QString(), &TfmCSVMapper::MappingSplitMemoChange);
    }
}

void TfmCSVMapper::MultiAccountChange(QWidget* Sender)
{
    // Stores "YES" or an empty text. The same test as in BuildMappingControls decides whether the
    // account rows show.
    conf.Multiaccount = static_cast<QCheckBox*>(Sender)->isChecked() ? QStringLiteral("YES") : QString();
    // Rows that map an account column stay in sight even without the box.
    ShowAccountRows(!conf.Multiaccount.isEmpty() || !conf.AccountField.isEmpty()
                    || !conf.AccountIDField.isEmpty() || !conf.AccountTypeField.isEmpty());
}

void TfmCSVMapper::ChangeAmountSignChange(QWidget* Sender)
{
    conf.ChangeAmountSign =
        static_cast<QCheckBox*>(Sender)->isChecked() ? QStringLiteral("YES") : QString();
}

void TfmCSVMapper::SetFromSelection(QWidget* Sender, QString TCSVConfig::*Field)
{
    // Stores the current item's text, including the empty item 0 of the type and currency lists;
    // nothing changes when no item is current.
    if (auto* box = static_cast<QComboBox*>(Sender); box->currentIndex() >= 0)
        conf.*Field = box->currentText();
}

void TfmCSVMapper::SetFromText(QWidget* Sender, QString TCSVConfig::*Field)
{
    // Stores the text as typed, untrimmed, on every change.
    conf.*Field = static_cast<QLineEdit*>(Sender)->text();
}

// The type and currency drop-downs write through SetFromSelection and the edit rows through
// SetFromText, each into its own TCSVConfig field.
void TfmCSVMapper::AccountOFXTypeChange(QWidget* S)
{
    SetFromSelection(S, &TCSVConfig::OutputAccountOFXType);
}
void TfmCSVMapper::AccountQIFTypeChange(QWidget* S)
{
    SetFromSelection(S, &TCSVConfig::OutputAccountQIFType);
}
void TfmCSVMapper::AccountIIFTypeChange(QWidget* S)
{
    SetFromSelection(S, &TCSVConfig::OutputAccountIIFType);
}
void TfmCSVMapper::CurrencyChange(QWidget* S) { SetFromSelection(S, &TCSVConfig::OutputCurrency); }
void TfmCSVMapper::AccountIDChange(QWidget* S) { SetFromText(S, &TCSVConfig::OutputAccountID); }
void TfmCSVMapper::AccountNameChange(QWidget* S) { SetFromText(S, &TCSVConfig::OutputAccountName); }
void TfmCSVMapper::InvTaxAccountNameChange(QWidget* S)
{
    SetFromText(S, &TCSVConfig::InvTaxAccountName);
}
void TfmCSVMapper::BankIdChange(QWidget* S) { SetFromText(S, &TCSVConfig::OutputBankID); }
void TfmCSVMapper::BranchIdChange(QWidget* S) { SetFromText(S, &TCSVConfig::OutputBranchID); }
