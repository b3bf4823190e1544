// The column-mapping window: one labelled row per mapping target (which
// source column feeds which transaction field, plus a few output
// settings) on the left, a preview of the source rows on the right, the
// profile box at the top and the profile name with Save and Cancel at the
// bottom. It edits a copy of the caller's configuration and hands it back
// only on Save.
#pragma once

#include "formats/CSVParser.h"
#include "model/ParsedTransaction.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

struct TWindowBoundsKeys;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTableView;
class QTimer;
class QVBoxLayout;
class TMapperPreviewModel;

// The kind of input control of a mapping row.
enum TControlKind { ckEdit, ckDropDownList, ckSpinBox, ckCheckbox };

// Tags of the rows that map no grid column. The rows of grid columns carry
// the column's index in the current grid.
enum TMappingRowTag : int {
    mtReverseSign = 101,
    mtOutputAccountOFXType = 102,
    mtOutputAccountQIFType = 103,
    mtOutputAccountIIFType = 104,
    mtInvTaxAccountName = 105,
    mtOutputAccountID = 106,
    mtOutputAccountName = 107,
    mtOutputBankID = 108,
    mtOutputBranchID = 109,
    mtCurrency = 110,
    mtMultiAccount = 111,
    mtSplitCount = 999,
    // Split group k (from 0): amount, category and memo rows.
    mtSplitFirst = 1000,
};
constexpr int SplitRowTag(int group, int part) { return mtSplitFirst + 10 * group + part; }

class TfmCSVMapper : public QDialog {
    Q_OBJECT

public:
    // Shows the window modally over the source lines CSV, the captions of
    // the grid's columns and the caller's configuration. True when the
    // user pressed Save: CSVConfig is then the edited configuration and
    // profilename the trimmed profile name. False (both unchanged)
    // otherwise.
    static bool DoCSVMapping(const QStringList& CSV, const QStringList& ColumnNamesList,
                             TConvertToContext aConvertContext, const QString& aInputDateFormat,
                             TCSVConfig& CSVConfig, QString& profilename);

    explicit TfmCSVMapper(QWidget* parent = nullptr);
    ~TfmCSVMapper() override;

    // Everything DoCSVMapping does before it shows the window: rows,
    // profile box, size and position, the proposed profile name.
    void Prepare(const QStringList& CSV, const QStringList& ColumnNamesList,
                 TConvertToContext aConvertContext, const QString& aInputDateFormat,
                 const TCSVConfig& CSVConfig, const QString& profilename);

    // The configuration being edited and the trimmed profile name.
    const TCSVConfig& Config() const { return conf; }
    QString ProfileName() const;

    // The profile box's items become the stored profiles with
    // AutoProfileName() first; aProfileName is selected when listed after
    // it, else item 0. Fires no change event.
    static void UpdateMappingsList(const QString& aProfileName, QComboBox* aControl);
    // "Mapping" + the smallest n from 1 that names no stored profile.
    static QString GetNextMappingName();
    // The profile selected in a profile box: empty when item 0 (the guess)
    // or nothing is selected.
    static QString GetMappingName(QComboBox* aControl);
    // Selects the item equal to the name when it is listed after item 0;
    // otherwise the selection stays. Fires the box's change event.
    static void SetMappingName(QComboBox* aControl, const QString& aProfileName);

    // The input control of the row with that tag (nullptr when none).
    QWidget* MappingControl(int aTag) const;
    // Whether the preview has read all the source rows.
    bool PreviewFinished() const { return FPreviewFinished; }

    // The settings keys of the window's size and position.
    static const char* const kScrollBoxWidthKey;  // "formscrollboxwidth"
    static const char* const kLeftKey;            // "formleftmapper"
    static const char* const kTopKey;             // "formtopcsvmapper"
    static const char* const kWidthKey;           // "formwidthmapper"
    static const char* const kHeightKey;          // "formheightmapper"
    static const char* const kMaximizedKey;       // "formmaximizedcsvmapper"

public slots:
    // Stores the window's geometry, stops a running preview and closes.
    void done(int r) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    using THandler = void (TfmCSVMapper::*)(QWidget* Sender);

    // One mapping row: a line of its own holding the label and the input
    // control, both found by the row's tag.
    struct TMappingRow {
        int Tag = 0;
        QWidget* Layout = nullptr;
        QWidget* Control = nullptr;
    };

    void BuildForm();
    QWidget* CreateMappingControl(const QString& sLabel, int aTag, TControlKind Kind,
                                  const QStringList& DropDownList, const QString& Value,
                                  THandler OnChange);
    void BuildMappingControls();
    void RemoveRowsFrom(int aTag);
    void ShowAccountRows(bool aVisible);
    void FitHeight();
    void RestoreGeometry();
    static TWindowBoundsKeys BoundsKeys();
    static void SetControlValue(QWidget* Control, TControlKind Kind, const QString& Value);
    static QString ComboValue(QWidget* Sender, bool& Selected);

    // Row change handlers; each edits conf.
    void MappingChange(QWidget* Sender);
    void MappingSplitChange(QWidget* Sender);
    void MappingSplitCategoryChange(QWidget* Sender);
    void MappingSplitMemoChange(QWidget* Sender);
    void SplitPartChange(QWidget* Sender, int part);
    void MappingSplitCountChange(QWidget* Sender);
    void MultiAccountChange(QWidget* Sender);
    void ChangeAmountSignChange(QWidget* Sender);
    // The output settings: the selected item's or the edit's text.
    void SetFromSelection(QWidget* Sender, QString TCSVConfig::*Field);
    void SetFromText(QWidget* Sender, QString TCSVConfig::*Field);
    void AccountOFXTypeChange(QWidget* Sender);
    void AccountQIFTypeChange(QWidget* Sender);
    void AccountIIFTypeChange(QWidget* Sender);
    void CurrencyChange(QWidget* Sender);
    void AccountIDChange(QWidget* Sender);
    void AccountNameChange(QWidget* Sender);
    void InvTaxAccountNameChange(QWidget* Sender);
    void BankIdChange(QWidget* Sender);
    void BranchIdChange(QWidget* Sender);

    void CSVMappingsChange();
    void edProfileChange();
    void btOkClick();

    // Preview.
    void Timer1Timer();
    void PreviewHeader(const QStringList& Header);
    bool PreviewRow(const QStringList& Row);
    void LoadCollectedCSVRows();
    void FinishPreview();

    // Form.
    QWidget* Layout2 = nullptr;
    QComboBox* CSVMappings = nullptr;
    QSplitter* Splitter1 = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QWidget* ScrollContent = nullptr;
    QVBoxLayout* RowsLayout = nullptr;
    QWidget* Layout1 = nullptr;
    QTableView* grid1 = nullptr;
    TMapperPreviewModel* PreviewModel = nullptr;
    QWidget* Panel2 = nullptr;
    QLineEdit* edProfile = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* Button1 = nullptr;
    QTimer* Timer1 = nullptr;

    // State.
    QElapsedTimer lasttime;
    int labelWidth = 0;
    QString fCaption;
    QStringList fColumnNames;
    QString fMappingName;
    TConvertToContext fConvertToContext = toUnknown;
    QString fInputDateFormat;
    bool collectedvisiblerowcount = false;
    bool loadedvisiblerowcount = false;
    QStringList CSVLines;
    QStringList CSVHeader1;
    QList<QStringList> CSVRows;
    TCSVConfig conf;
    std::vector<int> SWidths;
    std::vector<int> Widths;
    std::vector<TMappingRow> MappingRows;
    bool FPreviewStarted = false;
    bool FPreviewFinished = false;
    bool FClosing = false;
};
