// The main window's renaming lists: the "Renamings" page with its five
// two-column grids, the profile box and "Save as...", the File menu's
// "Save Renamings", the grid popup's "Add payee(s) ..." commands and the
// refresh of the transactions when their tab is shown after a change.
#pragma once

#include "app/RenamingLists.h"

#include <QAbstractTableModel>
#include <QObject>
#include <array>
#include <functional>

class QComboBox;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;
class QWidget;
class TStorage;
class TfmMain;

// One renaming list as a two-column table: row i is entry i (the list's
// last entry is the blank row for a new pair), column 0 its name and
// column 1 its value.
class TRenamingsModel final : public QAbstractTableModel {
public:
    // `onEdited` gets "" or the reason why the edit could not be saved.
    TRenamingsModel(TRenamings& lists, const TRenamingListInfo& info,
                    std::function<void(const QString&)> onEdited, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Shows the list as it is now.
    void Refresh();

private:
    TRenamings& FLists;
    const TRenamingListInfo& FInfo;
    std::function<void(const QString&)> FOnEdited;
};

class TRenamingsPage final : public QObject {
public:
    // Builds the page inside the window's (hidden) renamings tab and fills
    // the window's renaming hooks.
    explicit TRenamingsPage(TfmMain& window);
    ~TRenamingsPage() override;

    TRenamings& Lists() { return FLists; }
    TRenamingsModel* Model(TRenamingList l) const { return FModels[size_t(l)]; }
    QTableView* View(TRenamingList l) const { return FViews[size_t(l)]; }

    // Fills the profile box and selects `profile` (else the first item).
    void UpdateRenamingsList(const QString& profile);
    // Prepares the grids and loads the selected profile (once, at start).
    void InitPayeeCategoryMappingViews();
    // The grids show their lists as they are now.
    void UpdatePayeeCategoryMappingView();
    void RenamingProfilesChange();
    void SaveAsRenamingProfileClick();
    void mnSaveRenamingsClick();
    // The main tab control changed its tab.
    void tcMainChange();
    // The settings kept at close: the selected profile and two grid sizes.
    void WriteSettings(TStorage& storage) const;

    QTabWidget* tcRenamings = nullptr;
    QWidget* tsPayee = nullptr;
    QWidget* tsCategory = nullptr;
    QWidget* tsInvestment = nullptr;
    QSplitter* CategorySplitter = nullptr;
    QSplitter* InvestmentSplitter = nullptr;
    QComboBox* RenamingProfiles = nullptr;
    QPushButton* SaveAsRenamingProfile = nullptr;

private:
    void Build();
    void ShowError(const QString& reason) const;
    void SaveRenamings();

    TfmMain& FWindow;
    TRenamings FLists;
    std::array<TRenamingsModel*, RenamingListCount> FModels{};
    std::array<QTableView*, RenamingListCount> FViews{};
};
