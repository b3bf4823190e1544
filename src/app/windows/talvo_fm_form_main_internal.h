// Texts the main window's source files share.
#pragma once

#include <QString>

// The file types the open dialogs offer.
inline const QString kOpenFilter =
    QStringLiteral("CSV/Excel files (*.xls *.xlsx *.csv *.txt *.xlsm *.etx *.out);;All Files (*)");
