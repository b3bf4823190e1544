// The main window's controls, built in code. Object names are the names
// the rest of the window (and the tests) use.
#include "app/windows/talvo_fm_form_main.h"
#include "app/UIServices.h"

#include "app/windows/RadioGroup.h"
#include "app/windows/SourceDelegate.h"
#include "app/windows/TransactionsGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QItemSelectionModel>
#include <algorithm>
#include <vector>

namespace {

// Creates a widget of type W. The extra arguments come first and the parent comes last, the order
// Qt widget constructors take them. It sets the object name that the window and tests find it by.
// The parent takes ownership, so callers never delete the result.
template <class W, class... A>
W* Make(QWidget* parent, const char* name, A&&... args)
{
    W* w = new W(std::forward<A>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Plain-text format keeps a caption that contains tags or entities from being rendered as rich
// text.
QLabel* Label(QWidget* parent, const char* name, const QString& text)
{
    QLabel* l = Make<QLabel>(parent, name, text);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// When the item list is not empty, its first item becomes current. AdjustToContents lets the box
// widen to its longest item whenever items are added.
QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items, bool editable = false)
{
    QComboBox* c = Make<QComboBox>(parent, name);
    c->setEditable(editable);
    c->addItems(items);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return c;
}

// A borderless frame that holds a group of controls in its own layout, so the group can be shown
// or hidden as one widget.
QFrame* Panel(QWidget* parent, const char* name)
{
    QFrame* f = Make<QFrame>(parent, name);
    f->setFrameShape(QFrame::NoFrame);
    return f;
}

// A fixed-pitch font for the source and issues views.
QFont CourierFont()
{
    // Courier New is asked for first. If QFontInfo reports that the matched font is not
    // fixed-pitch, as happens when the family is not installed, the system's fixed font replaces
    // it so columns of text still line up.
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    if (!QFontInfo(f).fixedPitch())
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    return f;
}

// The delimited-text, QIF and PDF panels share these input date orders, so all three combos list
// them in the same order.
const QStringList kDateOrders{QStringLiteral("M/D/Y"), QStringLiteral("D/M/Y"), QStringLiteral("Y/M/D")};

}  // namespace

// Builds the whole widget tree under the central widget: the browse bar on top, then a horizontal
// splitter with the main tabs left and the output panel right, then the menus and timers. Each
// page widget is created before the helper that fills it.
void TfmMain::BuildForm()
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("Converter"));
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("paMain"));
    setCentralWidget(central);
    auto* root = new QVBoxLayout(central);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(6);

    // Browse bar.
    auto* bar = new QHBoxLayout;
    // The file name box takes the spare width (stretch 1), while the two buttons keep their size
    // hints.
    edFileName = Make<QLineEdit>(central, "edFileName");
    edFileName->setPlaceholderText(QString());
    btPasteFromClipboard = Make<QPushButton>(central, "btPasteFromClipboard", QStringLiteral("Paste"));
    btBrowse = Make<QPushButton>(central, "btBrowse", QStringLiteral("Browse"));
    btBrowse->setDefault(false);
    bar->addWidget(edFileName, 1);
    bar->addWidget(btPasteFromClipboard);
    bar->addWidget(btBrowse);
    root->addLayout(bar);

    // Children cannot be dragged down to zero width, so neither the tabs nor the output panel can
    // vanish behind the handle.
    Splitter1 = Make<QSplitter>(central, "Splitter1", Qt::Horizontal);
    Splitter1->setChildrenCollapsible(false);
    // Stretch 1 gives the splitter all the height left under the browse bar.
    root->addWidget(Splitter1, 1);

    // Main tabs.
    tcMain = Make<QTabWidget>(Splitter1, "tcMain");
    tsTransactions = Make<QWidget>(tcMain, "tsTransactions");
    tcMain->addTab(tsTransactions, QStringLiteral("Entries"));
    tsSource = Make<QWidget>(tcMain, "tsSource");
    tcMain->addTab(tsSource, QStringLiteral("Source"));
    tsIssues = Make<QWidget>(tcMain, "tsIssues");
    tcMain->addTab(tsIssues, QStringLiteral("Issues"));
    tsSettings = Make<QWidget>(tcMain, "tsSettings");
    tcMain->addTab(tsSettings, QStringLiteral("Settings"));
    tsRenamings = Make<QWidget>(tcMain, "tsRenamings");
    tcMain->addTab(tsRenamings, QStringLiteral("Renamings"));
    // The Renamings tab must exist, because TRenamingsPage builds into tsRenamings, but it starts
    // hidden. setTabVisible takes an index, so indexOf finds it (4, the fifth tab added).
    tcMain->setTabVisible(tcMain->indexOf(tsRenamings), false);

    // Fills the Entries page: the input panels, the transaction grid with its context menu, and
    // the bottom bar.
    BuildInputPanels(tsTransactions);

    // Source view: one line per item, all of one size (so a long source
    // costs no layout), as wide as the widest line (TSourceDelegate).
    {
        auto* l = new QVBoxLayout(tsSource);
        l->setContentsMargins(4, 4, 4, 4);
        meSource = Make<QListView>(tsSource, "meSource");
        meSource->setFont(CourierFont());
        meSource->setUniformItemSizes(true);
        meSource->setEditTriggers(QAbstractItemView::NoEditTriggers);
        meSource->setSelectionMode(QAbstractItemView::ExtendedSelection);
        meSource->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The model is owned by the window; the delegate is owned by the view and is given the
        // model.
        SourceModel = new TSourceModel(this);
        meSource->setModel(SourceModel);
        meSource->setItemDelegate(new TSourceDelegate(SourceModel, meSource));
        // The selected lines are copied with the usual keys or the view's
        // context menu.
        auto* copy = new QAction(QStringLiteral("Copy"), meSource);
        copy->setObjectName(QStringLiteral("acCopySource"));
        copy->setShortcut(QKeySequence::Copy);
        // WidgetShortcut makes the copy keys act only while the list has focus, so they do not
        // clash with copy in the grid or in edit boxes.
        copy->setShortcutContext(Qt::WidgetShortcut);
        meSource->addAction(copy);
        // ActionsContextMenu turns the view's actions, here only Copy, into its right-click menu.
        meSource->setContextMenuPolicy(Qt::ActionsContextMenu);
        connect(copy, &QAction::triggered, this, [this] {
            // By ranges: selecting all of a long source is one range.
            std::vector<int> rows;
            // Each range adds its rows top to bottom. Ranges that overlap can add the same row
            // more than once.
            for (const QItemSelectionRange& r : meSource->selectionModel()->selection())
                for (int row = r.top(); row <= r.bottom(); ++row)
                    rows.push_back(row);
            // With nothing selected, the clipboard is left as it was.
            if (rows.empty())
                return;
            // Sorting puts the lines in source order whatever order they were selected in, and
            // unique drops the repeats. For example, ranges 5–7, 6 and 2 give 5,6,7,6,2; sorting
            // gives 2,5,6,6,7 and unique gives 2,5,6,7.
            std::sort(rows.begin(), rows.end());
            rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
            QString text;
            // Lines are joined by a newline, with none after the last line, so two rows give text
            // with one line break.
            for (size_t i = 0; i < rows.size(); ++i) {
                if (i > 0)
                    text += u'\n';
                text += SourceModel->Line(rows[i]);
            }
            UIServices().SetClipboardText(text);
        });
        l->addWidget(meSource);
    }
    {
        auto* l = new QVBoxLayout(tsIssues);
        l->setContentsMargins(4, 4, 4, 4);
        meIssues = Make<QPlainTextEdit>(tsIssues, "meIssues");
        meIssues->setFont(CourierFont());
        // The issues view is read-only and wraps at the view width, so long issue lines need no
        // horizontal scrolling.
        meIssues->setReadOnly(true);
        meIssues->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        l->addWidget(meIssues);
    }
    BuildSettingsTab(tsSettings);
    BuildOutputPanel(Splitter1);
    // Only the tabs (index 0) gain width when the window grows; the output panel (index 1) keeps
    // its width.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    // The starting widths, 636 for the tabs and 240 for the output panel, add up to the 876-pixel
    // window width set below.
    Splitter1->setSizes({636, 240});

    BuildMenus();

    // Both timers are single-shot: one at one second and one at a tenth of a second. Each start()
    // fires the timer once, and calling start() again before it fires pushes the timeout back by
    // the full interval.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer1->setSingleShot(true);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(100);
    Timer2->setSingleShot(true);

    // The menu bar's size hint is added to the height, so the area below the menu bar is 604
    // pixels high whatever the menu bar's height is on this platform.
    resize(876, 604 + menuBar()->sizeHint().height());
}

// Stacks the Entries page top to bottom: the CSV, QIF and PDF input panels, then the grid, which
// takes all the spare height, then the bottom bar.
void TfmMain::BuildInputPanels(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);

    // Delimited text and workbooks.
    InputCSV = Panel(page, "InputCSV");
    {
        auto* rows = new QVBoxLayout(InputCSV);
        rows->setContentsMargins(0, 0, 0, 2);
        rows->setSpacing(4);
        btReviewMapping = Make<QPushButton>(InputCSV, "btReviewMapping", QStringLiteral("Review Mapping"));
        // Starts with no items. A minimum contents length of 12 keeps the combo from shrinking to
        // nothing while it is empty.
        CSVMappings = Combo(InputCSV, "CSVMappings", {});
        CSVMappings->setMinimumContentsLength(12);
        laInputDateFormat = Label(InputCSV, "laInputDateFormat", QStringLiteral("Input Dates:"));
        CSVInputDateFormat = Combo(InputCSV, "CSVInputDateFormat", kDateOrders);
        laEncoding = Label(InputCSV, "laEncoding", QStringLiteral("Input Encoding:"));
        cbInputEncoding = Combo(InputCSV, "cbInputEncoding", TConverter::InputEncodingItems());
        laFieldSeparator = Label(InputCSV, "laFieldSeparator", QStringLiteral("Field separator:"));
        // The four choices are indexed from 0, and index 0, Auto Detect, starts selected.
        rgFieldSeparator = Make<TRadioGroup>(InputCSV, "rgFieldSeparator",
                                             QStringList{QStringLiteral("Auto Detect"), QStringLiteral("Comma (,)"),
                                                         QStringLiteral("Semicolon (;)"), QStringLiteral("Tab")});
        rgFieldSeparator->SetItemIndex(0);
        ApplyCSVInputSettings = Make<QPushButton>(InputCSV, "ApplyCSVInputSettings", QStringLiteral("Apply"));
        CSVChangeAmountSign = Make<QCheckBox>(InputCSV, "CSVChangeAmountSign", QStringLiteral("Reverse +/-"));
        // Reverse +/- has a place in the bottom row but starts hidden.
        CSVChangeAmountSign->setVisible(false);

        auto* top = new QHBoxLayout;
        top->setSpacing(6);
        top->addWidget(btReviewMapping);
        top->addWidget(CSVMappings);
        top->addSpacing(12);
        top->addWidget(laInputDateFormat);
        top->addWidget(CSVInputDateFormat);
        top->addSpacing(12);
        top->addWidget(laEncoding);
        top->addWidget(cbInputEncoding);
        // The top row's stretch pushes its controls left. In the bottom row the stretch sits
        // before Apply, which pins Apply to the right edge.
        top->addStretch(1);
        auto* bottom = new QHBoxLayout;
        bottom->setSpacing(6);
        bottom->addWidget(laFieldSeparator);
        bottom->addWidget(rgFieldSeparator);
        bottom->addWidget(CSVChangeAmountSign);
        bottom->addStretch(1);
        bottom->addWidget(ApplyCSVInputSettings);
        rows->addLayout(top);
        rows->addLayout(bottom);
    }
    v->addWidget(InputCSV);

    InputQIF = Panel(page, "InputQIF");
    {
        auto* h = new QHBoxLayout(InputQIF);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(Label(InputQIF, "laQIFInputDateFormat", QStringLiteral("Input Dates:")));
        QIFInputDateFormat = Combo(InputQIF, "QIFInputDateFormat", kDateOrders);
        h->addWidget(QIFInputDateFormat);
        QIFQuickenDates = Make<QCheckBox>(InputQIF, "QIFQuickenDates", QStringLiteral("Quicken Dates"));
        h->addWidget(QIFQuickenDates);
        h->addStretch(1);
    }
    v->addWidget(InputQIF);

    InputPDF = Panel(page, "InputPDF");
    {
        auto* outer = new QVBoxLayout(InputPDF);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* h = new QHBoxLayout;
        h->addWidget(Label(InputPDF, "laPDFPages", QStringLiteral("Pages:")));
        PDFPageFrom = Make<QLineEdit>(InputPDF, "PDFPageFrom");
        // Both page boxes are capped at 50 pixels wide.
        PDFPageFrom->setMaximumWidth(50);
        h->addWidget(PDFPageFrom);
        h->addWidget(Label(InputPDF, "laPDFPageDash", QStringLiteral("-")));
        PDFPageTo = Make<QLineEdit>(InputPDF, "PDFPageTo");
        PDFPageTo->setMaximumWidth(50);
        h->addWidget(PDFPageTo);
        h->addWidget(Label(InputPDF, "laPDFPassword", QStringLiteral("PDF Password:")));
        PDFPassword = Make<QLineEdit>(InputPDF, "PDFPassword");
        // Password echo mode hides the typed characters.
        PDFPassword->setEchoMode(QLineEdit::Password);
        h->addWidget(PDFPassword);
        h->addWidget(Label(InputPDF, "laPDFInputDateFormat", QStringLiteral("Input Dates:")));
        PDFInputDateFormat = Combo(InputPDF, "PDFInputDateFormat", kDateOrders);
        h->addWidget(PDFInputDateFormat);
        PDFOCR = Make<QCheckBox>(InputPDF, "PDFOCR", QStringLiteral("OCR"));
        h->addWidget(PDFOCR);
        h->addWidget(Label(InputPDF, "laOCRResolution", QStringLiteral("Resolution:")));
        // The first item, 300, is current at start.
        OCRResolution = Combo(InputPDF, "OCRResolution",
                              {QStringLiteral("300"), QStringLiteral("200"), QStringLiteral("150"),
                               QStringLiteral("100"), QStringLiteral("350")});
        h->addWidget(OCRResolution);
        PDFSettingsApply = Make<QPushButton>(InputPDF, "PDFSettingsApply", QStringLiteral("Apply"));
        h->addWidget(PDFSettingsApply);
        h->addStretch(1);
        outer->addLayout(h);
        // The progress row is its own panel inside InputPDF, with the bar taking the spare width.
        // This lets it be shown or hidden apart from the settings row above it.
        paPDFProgress = Panel(InputPDF, "paPDFProgress");
        auto* p = new QHBoxLayout(paPDFProgress);
        p->setContentsMargins(0, 0, 0, 0);
        laPDFProgress = Label(paPDFProgress, "laPDFProgress", QStringLiteral("Parsing:"));
        PDFProgress = Make<QProgressBar>(paPDFProgress, "PDFProgress");
        PDFLoadStop = Make<QPushButton>(paPDFProgress, "PDFLoadStop", QStringLiteral("Stop"));
        p->addWidget(laPDFProgress);
        p->addWidget(PDFProgress, 1);
        p->addWidget(PDFLoadStop);
        outer->addWidget(paPDFProgress);
    }
    v->addWidget(InputPDF);

    gridT1 = Make<QTableView>(page, "gridT1");
    // The model is built on *FConverter, so FConverter must point to a converter before BuildForm
    // runs.
    GridModel = new TTransactionsModel(*FConverter, this);
    // The checkable header replaces the default horizontal header. The setup lines further down
    // configure it through GridHeader.
    GridHeader = new TCheckHeader(gridT1);
    gridT1->setHorizontalHeader(GridHeader);
    GridModel->ShowIn(gridT1);
    gridT1->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridT1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Editing starts on a double-click, the platform edit key, or any typed key; a typed key also
    // goes into the editor.
    gridT1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    // Vertical scrolling moves whole rows, and horizontal scrolling moves by pixels.
    gridT1->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    gridT1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    gridT1->verticalHeader()->setVisible(false);
    // Rows are the font height plus 8 pixels: a 13-pixel font gives 21-pixel rows. Fixed mode
    // keeps every row at that height.
    gridT1->verticalHeader()->setDefaultSectionSize(gridT1->fontMetrics().height() + 8);
    gridT1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    gridT1->setWordWrap(false);
    gridT1->setAlternatingRowColors(true);
    // The grid shows no menu itself; it emits customContextMenuRequested for a handler to act on.
    gridT1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The window's eventFilter sees the grid's events before the grid does.
    gridT1->installEventFilter(this);
    GridHeader->setSectionsClickable(true);
    GridHeader->setHighlightSections(false);
    GridHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The last column does not stretch to fill the spare width.
    GridHeader->setStretchLastSection(false);
    v->addWidget(gridT1, 1);

    // The menu is a child of the grid, so it is deleted with the grid.
    PopupViewT = new QMenu(gridT1);
    PopupViewT->setObjectName(QStringLiteral("PopupViewT"));
    {
        // A disabled first entry serves as the menu's caption.
        QAction* title = PopupViewT->addAction(QStringLiteral("Selected Rows"));
        title->setEnabled(false);
        PopupViewT->addSeparator();
        // Each entry stores its tag as data and calls mnChangeAmountSignClick with it, so one
        // handler serves the whole menu. The tags are: Check 1, Uncheck 2, Change +/- 0, the two
        // mappings 3 and 4, Year + 5 and Year - 6. The inner lambda copies tag by value because
        // add returns long before any entry is clicked.
        auto add = [&](const QString& text, int tag) {
            QAction* a = PopupViewT->addAction(text);
            a->setData(tag);
            connect(a, &QAction::triggered, this, [this, tag] { mnChangeAmountSignClick(tag); });
            return a;
        };
        add(QStringLiteral("Check"), 1);
        add(QStringLiteral("Uncheck"), 2);
        // Only the Change +/- entry gets an object name, so it is the only entry that can be
        // looked up by name.
        add(QStringLiteral("Change +/-"), 0)->setObjectName(QStringLiteral("mnChangeAmountSign"));
        PopupViewT->addSeparator();
        add(QStringLiteral("Add payee(s) to category mapping"), 3);
        add(QStringLiteral("Add payee(s) to payee mapping"), 4);
        PopupViewT->addSeparator();
        add(QStringLiteral("Year +"), 5);
        add(QStringLiteral("Year -"), 6);
    }

    paBottomButtons = Panel(page, "paBottomButtons");
    {
        auto* h = new QHBoxLayout(paBottomButtons);
        h->setContentsMargins(0, 0, 0, 0);
        laShowDates = Label(paBottomButtons, "laShowDates", QStringLiteral("Show Dates as:"));
        ShowDates = Combo(paBottomButtons, "ShowDates",
                          {QStringLiteral("MM/DD/YYYY"), QStringLiteral("DD/MM/YYYY"), QStringLiteral("YYYY-MM-DD"),
                           QStringLiteral("DD.MM.YYYY"), QStringLiteral("DD-MM-YYYY")});
        laSetYear = Label(paBottomButtons, "laSetYear", QStringLiteral("Set year:"));
        edYear = Make<QSpinBox>(paBottomButtons, "edYear");
        btAddTransaction = Make<QPushButton>(paBottomButtons, "btAddTransaction", QStringLiteral("Add Transaction"));
        h->addWidget(laShowDates);
        h->addWidget(ShowDates);
        h->addSpacing(12);
        h->addWidget(laSetYear);
        h->addWidget(edYear);
        h->addStretch(1);
        h->addWidget(btAddTransaction);
    }
    v->addWidget(paBottomButtons);
}

// A single inner tab, Common, holds a grid. Labels are right-aligned in column 0 and fields
// left-aligned in column 1, while an empty column 2 stretches to push both to the left.
void TfmMain::BuildSettingsTab(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    tcSettings = Make<QTabWidget>(page, "tcSettings");
    tsSettinsMain = Make<QWidget>(tcSettings, "tsSettinsMain");
    tcSettings->addTab(tsSettinsMain, QStringLiteral("Common"));
    v->addWidget(tcSettings);

    auto* outer = new QVBoxLayout(tsSettinsMain);
    auto* f = new QGridLayout;
    f->setHorizontalSpacing(10);
    laOutputEncoding = Label(tsSettinsMain, "laOutputEncoding", QStringLiteral("Encoding:"));
    OutputEncoding = Combo(tsSettinsMain, "OutputEncoding", {});
    laAmountFormat = Label(tsSettinsMain, "laAmountFormat", QStringLiteral("Amounts:"));
    DecimalAmount = Make<QSpinBox>(tsSettinsMain, "DecimalAmount");
    // Amounts can have 0 to 10 decimals and start at 2; shares use the same range and start at 6.
    DecimalAmount->setRange(0, 10);
    DecimalAmount->setValue(2);
    laSharesFormat = Label(tsSettinsMain, "laSharesFormat", QStringLiteral("Shares:"));
    DecimalShares = Make<QSpinBox>(tsSettinsMain, "DecimalShares");
    DecimalShares->setRange(0, 10);
    DecimalShares->setValue(6);
    // The two radio buttons share a parent, so Qt's auto-exclusivity lets at most one be checked;
    // neither is checked here.
    rbOutDot = Make<QRadioButton>(tsSettinsMain, "rbOutDot", QStringLiteral("Dot"));
    rbOutComma = Make<QRadioButton>(tsSettinsMain, "rbOutComma", QStringLiteral("Comma"));
    ckProcessMultipleFilesSeparately = Make<QCheckBox>(tsSettinsMain, "ckProcessMultipleFilesSeparately",
                                                       QStringLiteral("Process multiple files separately"));
    f->addWidget(laOutputEncoding, 0, 0, Qt::AlignRight);
    f->addWidget(OutputEncoding, 0, 1, Qt::AlignLeft);
    f->addWidget(laAmountFormat, 1, 0, Qt::AlignRight);
    f->addWidget(DecimalAmount, 1, 1, Qt::AlignLeft);
    f->addWidget(laSharesFormat, 2, 0, Qt::AlignRight);
    f->addWidget(DecimalShares, 2, 1, Qt::AlignLeft);
    auto* seps = new QHBoxLayout;
    seps->addWidget(rbOutDot);
    seps->addWidget(rbOutComma);
    seps->addStretch(1);
    f->addLayout(seps, 3, 1);
    // The checkbox sits in row 4, column 0, one row tall and two columns wide.
    f->addWidget(ckProcessMultipleFilesSeparately, 4, 0, 1, 2);
    f->setColumnStretch(2, 1);
    outer->addLayout(f);
    outer->addStretch(1);
}

// Builds the right side of the splitter: a tab widget for IIF and QBJ above the Convert panel.
void TfmMain::BuildOutputPanel(QWidget* parent)
{
    paOUT = Make<QWidget>(parent, "paOUT");
    // The minimum width of 210 stops the splitter or a small window from squeezing the panel below
    // that width.
    paOUT->setMinimumWidth(210);
    auto* v = new QVBoxLayout(paOUT);
    v->setContentsMargins(4, 0, 0, 0);
    tsOutput = Make<QTabWidget>(paOUT, "tsOutput");
    tsIIF = Make<QWidget>(tsOutput, "tsIIF");
    tsQBJ = Make<QWidget>(tsOutput, "tsQBJ");
    tsOutput->addTab(tsIIF, QStringLiteral("IIF"));
    tsOutput->addTab(tsQBJ, QStringLiteral("QBJ"));
    v->addWidget(tsOutput, 1);

    {
        auto* l = new QVBoxLayout(tsIIF);
        auto* f = new QFormLayout;
        f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        // WrapAllRows puts each label above its field, which suits the narrow panel.
        f->setRowWrapPolicy(QFormLayout::WrapAllRows);
        // The combo is editable, so a date format can be typed as well as picked. On an editable
        // combo, setCurrentText sets the edit text even when the text is not one of the items.
        cbIIFDateFormat = Combo(tsIIF, "cbIIFDateFormat", TConverter::IIFDateFormatItems(), true);
        cbIIFDateFormat->setCurrentText(QStringLiteral("MM/DD/YY"));
        // Also editable, so a transaction type outside the list can be typed in.
        IIFTransactionType = Combo(tsIIF, "IIFTransactionType",
                                   {QStringLiteral("GENERAL JOURNAL"), QStringLiteral("GENERAL LEDGER"),
                                    QStringLiteral("CCARD"), QStringLiteral("DEPOSIT"), QStringLiteral("CHECK"),
                                    QStringLiteral("<enter your own>"), QString()},
                                   true);
        IIFTransactionType->setCurrentText(QStringLiteral("GENERAL JOURNAL"));
        IIFTransactionType->setMinimumContentsLength(16);
        cbIIFDateFormat->setMinimumContentsLength(12);
        f->addRow(Label(tsIIF, "laIIFDateFormat", QStringLiteral("Date Format:")), cbIIFDateFormat);
        f->addRow(Label(tsIIF, "laIIFTransactionType", QStringLiteral("Trans Type:")), IIFTransactionType);
        l->addLayout(f);
        // The expense, income and checks controls sit in their own panel below the form.
        paOutputIIF = Panel(tsIIF, "paOutputIIF");
        auto* pf = new QFormLayout(paOutputIIF);
        pf->setContentsMargins(0, 0, 0, 0);
        IIFExpensesAccountName = Make<QLineEdit>(paOutputIIF, "IIFExpensesAccountName", QStringLiteral("Expenses"));
        IIFIncomeAccountName = Make<QLineEdit>(paOutputIIF, "IIFIncomeAccountName", QStringLiteral("Income"));
        IIFChecksToPrint = Make<QCheckBox>(paOutputIIF, "IIFChecksToPrint", QStringLiteral("Checks to print"));
        pf->addRow(Label(paOutputIIF, "laIIFExpenses", QStringLiteral("Expense Acc.:")), IIFExpensesAccountName);
        pf->addRow(Label(paOutputIIF, "laIIFIncome", QStringLiteral("Income Acc.:")), IIFIncomeAccountName);
        pf->addRow(IIFChecksToPrint);
        l->addWidget(paOutputIIF);
        l->addStretch(1);
    }
    {
        auto* l = new QVBoxLayout(tsQBJ);
        auto* f = new QFormLayout;
        f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        f->setRowWrapPolicy(QFormLayout::WrapAllRows);
        // The company name has a starting value; the ID starts empty.
        QBJCompanyName = Make<QLineEdit>(tsQBJ, "QBJCompanyName", QStringLiteral("Company 1"));
        QBJCompanyID = Make<QLineEdit>(tsQBJ, "QBJCompanyID");
        f->addRow(Label(tsQBJ, "laQBJCompanyName", QStringLiteral("Company Name:")), QBJCompanyName);
        f->addRow(Label(tsQBJ, "laQBJCompanyID", QStringLiteral("Company ID:")), QBJCompanyID);
        l->addLayout(f);
        l->addStretch(1);
    }

    paConvert = Panel(paOUT, "paConvert");
    auto* c = new QVBoxLayout(paConvert);
    c->setContentsMargins(0, 6, 0, 0);
    // The main action button: bold and at least 34 pixels high.
    btSave = Make<QPushButton>(paConvert, "btSave", QStringLiteral("Convert"));
    btSave->setMinimumHeight(34);
    QFont bold = btSave->font();
    bold.setBold(true);
    btSave->setFont(bold);
    ckOpenAfterSave = Make<QCheckBox>(paConvert, "ckOpenAfterSave", QStringLiteral("Open after save"));
    // Starts checked.
    ckOpenAfterSave->setChecked(true);
    c->addWidget(btSave);
    c->addWidget(ckOpenAfterSave);
    v->addWidget(paConvert);
}

// Builds the File, Language and Help menus; nothing is added to Language here.
void TfmMain::BuildMenus()
{
    // Adds a menu entry and gives it an object name so it can be found by name.
    auto action = [this](QMenu* menu, const char* name, const QString& text) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    // The "&" marks each caption's accelerator letter (Alt+F opens File).
    mnFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnFile->setObjectName(QStringLiteral("mnFile"));
    MenuItem5 = action(mnFile, "MenuItem5", QStringLiteral("&Browse"));
    // QKeySequence::Open and QKeySequence::Save give each platform's standard keys, such as Ctrl+O
    // and Ctrl+S on Windows and Linux.
    MenuItem5->setShortcut(QKeySequence::Open);
    MenuItem6 = action(mnFile, "MenuItem6", QStringLiteral("&Save"));
    MenuItem6->setShortcut(QKeySequence::Save);
    miExcelToIIF = action(mnFile, "miExcelToIIF", QStringLiteral("&Convert Excel with IIF layout to IIF format..."));
    mnFile->addSeparator();
    ShowMappingFolder = action(mnFile, "ShowMappingFolder", QStringLiteral("Show &Mapping Folder"));
    mnSaveRenamings = action(mnFile, "mnSaveRenamings", QStringLiteral("Save &Renamings"));
    mnLanguage = menuBar()->addMenu(QStringLiteral("&Language"));
    mnLanguage->setObjectName(QStringLiteral("mnLanguage"));
    mnHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnHelp->setObjectName(QStringLiteral("mnHelp"));
    meAbout = action(mnHelp, "meAbout", QStringLiteral("&About"));
    mnWelcomeNote = action(mnHelp, "mnWelcomeNote", QStringLiteral("Show &welcome note"));
    MenuItem2 = action(mnHelp, "MenuItem2", QStringLiteral("Online &Help"));
    mnCheckForUpdates = action(mnHelp, "mnCheckForUpdates", QStringLiteral("Check for &updates"));
    // Quitting has no menu item; its usual keys close the window.
    auto* quit = new QAction(this);
    quit->setObjectName(QStringLiteral("acQuit"));
    // On macOS, Qt::CTRL maps to the Command key.
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    addAction(quit);
    // close() goes through the window's close event, the same as the title-bar close button.
    connect(quit, &QAction::triggered, this, &QWidget::close);
}
